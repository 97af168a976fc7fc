#include "OrdersReport.h"

#include "auto/KwRAuto.h"
#include "platform/data/Query.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cstdlib>

QString makeOrdersReport(const QString& Folder, int rows) {
    const QString path = QDir(Folder).filePath(QStringLiteral("orders_%1.sqlite").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_make"));
        db.setDatabaseName(path);
        if (!db.open())
            std::abort();
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE orders (OrderNo INTEGER, Customer VARCHAR(30), "
                              "City VARCHAR(20), SaleDate DATE, Amount MONEY, "
                              "Status VARCHAR(12))"));
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?)"));
        const char* names[] = {"Blue Lagoon Aquatics", "Coral Corner",   "Reef Supply Co.",
                               "Tidepool Traders",     "Kelp & Current", "Deep Water Outfitters",
                               "Harbour Fish House",   "Anemone Imports"};
        const char* cities[] = {"Lisbon", "Tallinn", "Cork", "Gdansk", "Bergen", "Split"};
        const char* states[] = {"shipped", "open", "paid", "on credit"};
        unsigned seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFFFF;
        };
        const QDate start(2024, 1, 1);
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString::fromLatin1(names[next() % 8]));
            q.addBindValue(QString::fromLatin1(cities[next() % 6]));
            q.addBindValue(start.addDays(int(next() % 700)).toString(Qt::ISODate));
            q.addBindValue(double(next() % 1000000) / 100.0);
            q.addBindValue(QString::fromLatin1(states[next() % 4]));
            if (!q.exec())
                std::abort();
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_make"));
    return path;
}

void setUpOrdersReport(kw::TKwPrintData& Report, kw::TQuery& Query, const QString& Database) {
    Query.SetDatabaseName(Database);
    Query.SQL().SetText(QStringLiteral("SELECT * FROM orders ORDER BY OrderNo"));
    Query.Open();
    Report.SetAnimatedStatus(false);
    Report.SetColumnSource(kw::csDataSet);
    Report.SetDataSet(&Query);
    Report.Font()->SetName(QStringLiteral("Arial"));
    Report.Font()->SetSize(10);
    Report.Footer()->Clear();
    Report.Footer()->Add(QStringLiteral("%A%RPage %PN of %PC"));
    Report.SetTwoPass(true);
}
