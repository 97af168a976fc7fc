/*
 * Builds an SQLite orders table once per row count and wraps it in a data report for the page
 * store tests, then turns printed reports back into text. ordersDatabase feeds OrdersReport, whose
 * query is opened before the report takes it as its data set. printToPdf sets the PDF file name
 * before printing, and pdfPageTexts reads that file back through the pdftotext program, one string
 * per page.
 */
#include "PageStoreSupport.h"

#include "TestSupport.h"

#include "platform/printers/Printers.h"

#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kw::test {

QString ordersDatabase(int rows) {
    // The static folder lives until the program exits, so a file made by an earlier call with the
    // same row count is found at the next line and reused rather than rebuilt.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders_%1.sqlite").arg(rows));
    if (QFileInfo::exists(path))
        return path;
    {
        // The connection and query live in this block so both are destroyed before removeDatabase
        // below; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"),
                                                    QStringLiteral("page_store_orders"));
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open());
        QSqlQuery q(db);
        q.exec(QStringLiteral("CREATE TABLE orders (OrderNo INTEGER, Customer VARCHAR(30), "
                              "City VARCHAR(20), SaleDate DATE, Amount MONEY, "
                              "Status VARCHAR(12))"));
        // All inserts go into one transaction, committed after the loop, rather than one commit
        // per row.
        db.transaction();
        q.prepare(QStringLiteral("INSERT INTO orders VALUES (?, ?, ?, ?, ?, ?)"));
        const char* names[] = {"Harbour Lights", "Quay Provisions", "Northwind Sails",
                               "Saltmarsh Goods", "Lantern & Rope"};
        const char* cities[] = {"Oporto", "Riga", "Galway", "Turku", "Malmo"};
        const char* states[] = {"shipped", "open", "paid"};
        // For row 1: names[7 % 5] is "Northwind Sails", cities[3 % 5] is "Turku", the date is
        // 2025-01-02, the amount is 7919 / 100 = 79.19, and states[1] is "open". Amounts stay
        // between 0 and 999.99.
        for (int i = 1; i <= rows; ++i) {
            q.addBindValue(i);
            q.addBindValue(QString::fromLatin1(names[(i * 7) % 5]));
            q.addBindValue(QString::fromLatin1(cities[(i * 3) % 5]));
            q.addBindValue(QDate(2025, 1, 1).addDays(i % 300).toString(Qt::ISODate));
            q.addBindValue(double((i * 7919) % 100000) / 100.0);
            q.addBindValue(QString::fromLatin1(states[i % 3]));
            EXPECT_TRUE(q.exec());
        }
        db.commit();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("page_store_orders"));
    return path;
}

OrdersReport::OrdersReport(const ReportShape& shape) {
    query.SetDatabaseName(ordersDatabase(shape.Rows));
    query.SQL().SetText(shape.Wide ? QStringLiteral("SELECT * FROM orders ORDER BY OrderNo")
                                   : QStringLiteral("SELECT OrderNo, City, Amount FROM orders "
                                                    "ORDER BY OrderNo"));
    query.Open();
    report.SetAnimatedStatus(false);
    report.SetColumnSource(csDataSet);
    report.SetDataSet(&query);
    report.Font()->SetName(QStringLiteral("Arial"));
    // The wide shape uses the larger font, so that its six columns need two bars.
    report.Font()->SetSize(shape.Wide ? 16 : 10);
    // No date or time: reports made a second apart are alike.
    report.Header()->Clear();
    report.Header()->Add(QStringLiteral("%A%CHarbour orders"));
    report.Footer()->Clear();
    report.Footer()->Add(QStringLiteral("%A%RPage %PN of %PC, bar %BN of %BC"));
    report.KwProperty()->SetTitle(QStringLiteral("Harbour orders"));
    report.SetTwoPass(shape.TwoPass);
}

QStringList pdfPageTexts(const QString& pdf) {
    QByteArray text;
    // "-" sends the text to standard output, which runProgram collects into text.
    EXPECT_EQ(runProgram(QStringLiteral("pdftotext"),
                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text),
              0);
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // last piece, which is dropped next.
    QStringList pages = QString::fromUtf8(text).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

void printToPdf(TKwPrintBaseComponent& report, const QString& pdf) {
    TPrintSetupChoice choice;
    // The PDF file name is set before PrintWith, so the printout goes to pdf.
    choice.PrinterName = TPrinter::PdfPrinterName();
    TPrinter::SetPdfFileName(pdf);
    report.PrintWith(choice);
}

} // namespace kw::test
