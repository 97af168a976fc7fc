// Builds the sample database of the demonstration programs from the text sources next to
// this file: the schema script, the customer, part and species lists. Orders and order
// lines are derived from a fixed pseudo-random sequence, so every build produces the same
// data; the species pictures are drawn here.
//
//   kwsample --source DIR --output FILE.sqlite
//   kwsample --source DIR --postgresql "host=H port=P dbname=D user=U [other libpq options]"
//
// For PostgreSQL the password comes from the environment (PGPASSWORD, PGPASSFILE or the
// user's password file), as libpq reads it; it is never given on the command line.

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <vector>

namespace {

// splitmix64: a small generator whose output is the same on every platform.
class Sequence {
public:
    explicit Sequence(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // An integer in [low, high].
    int between(int low, int high) { return low + int(next() % std::uint64_t(high - low + 1)); }
    template <typename T>
    void shuffle(std::vector<T>& items) {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(next() % i)]);
    }

private:
    std::uint64_t m_state;
};

[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Comma-separated rows; double quotes allow commas and doubled quotes inside a cell.
std::vector<QStringList> readCsv(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(fileName));
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << cell;
            cell.clear();
        } else if (c == u'\n') {
            row << cell;
            cell.clear();
            rows.push_back(row);
            row.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    if (!cell.isEmpty() || !row.isEmpty()) {
        row << cell;
        rows.push_back(row);
    }
    if (rows.size() < 2)
        fail(QStringLiteral("%1 holds no records").arg(fileName));
    return rows;
}

// Rows of a CSV file as maps from the header's column names.
std::vector<std::map<QString, QString>> readTable(const QString& fileName) {
    const std::vector<QStringList> rows = readCsv(fileName);
    std::vector<std::map<QString, QString>> records;
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size())
            fail(QStringLiteral("%1, line %2: %3 cells, expected %4")
                     .arg(fileName)
                     .arg(r + 1)
                     .arg(rows[r].size())
                     .arg(rows[0].size()));
        std::map<QString, QString> record;
        for (qsizetype c = 0; c < rows[0].size(); ++c)
            record[rows[0][c]] = rows[r][c];
        records.push_back(std::move(record));
    }
    return records;
}

// Money is computed in whole cents so that totals add up exactly.
std::int64_t toCents(const QString& text) {
    return std::llround(text.toDouble() * 100.0);
}
QVariant centsValue(std::int64_t cents) {
    return QVariant(double(cents) / 100.0);
}
// a × b / divisor rounded half up, for non-negative operands.
std::int64_t roundedDivide(std::int64_t numerator, std::int64_t divisor) {
    return (numerator * 2 + divisor) / (divisor * 2);
}

struct Customer {
    int custNo;
    QString contact;
    double taxRate;
    QDateTime lastInvoice;
};

struct Part {
    int partNo;
    std::int64_t listPriceCents;
};

struct Item {
    int itemNo;
    int partNo;
    int qty;
    int discount; // percent
};

struct Order {
    int orderNo;
    size_t customer;
    QDate saleDate;
    QDateTime shipDate;
    int empNo;
    QString shipVia;
    QString terms;
    QString paymentMethod;
    std::vector<Item> items;
    std::int64_t itemsTotal = 0;
    std::int64_t freight = 0;
    std::int64_t amountPaid = 0;
};

// ---------------------------------------------------------------------------------------
// Species pictures: a fish in side view on a water background.

QColor color(const QString& text) {
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        fail(QStringLiteral("bad colour %1").arg(text));
    return c;
}

QByteArray drawFish(const std::map<QString, QString>& species, Sequence& random) {
    const int width = 200;
    const int height = 120;
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient water(0, 0, 0, height);
    water.setColorAt(0, QColor(0xcf, 0xe9, 0xf5));
    water.setColorAt(1, QColor(0x3f, 0x87, 0xb5));
    p.fillRect(image.rect(), water);
    // Sand and a few plants.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xc3, 0x8e));
    p.drawRect(0, height - 12, width, 12);
    p.setPen(QPen(QColor(0x3c, 0x8a, 0x3e), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 4; ++i) {
        const int x = random.between(5, width - 5);
        QPainterPath plant;
        plant.moveTo(x, height - 10);
        plant.cubicTo(x - 8, height - 40, x + 8, height - 55, x + random.between(-6, 6),
                      height - random.between(45, 75));
        p.setBrush(Qt::NoBrush);
        p.drawPath(plant);
    }

    const QString shape = species.at(QStringLiteral("Shape"));
    const QString pattern = species.at(QStringLiteral("Pattern"));
    const QColor body = color(species.at(QStringLiteral("Body")));
    const QColor accent = color(species.at(QStringLiteral("Accent")));

    // Body length and height as parts of the picture, by shape.
    struct Proportion {
        const char* name;
        double length, height, tail, fin;
    };
    static const Proportion proportions[] = {
        {"slim", 0.55, 0.24, 0.16, 0.10},    {"deep", 0.50, 0.40, 0.16, 0.12},
        {"long", 0.62, 0.24, 0.14, 0.08},    {"round", 0.45, 0.36, 0.14, 0.10},
        {"flat", 0.60, 0.20, 0.14, 0.12},    {"tall", 0.36, 0.46, 0.14, 0.26},
        {"disc", 0.44, 0.54, 0.12, 0.10},    {"flowing", 0.40, 0.30, 0.30, 0.22},
        {"sturgeon", 0.70, 0.17, 0.14, 0.06}};
    const Proportion* prop = &proportions[0];
    for (const Proportion& candidate : proportions)
        if (shape == QLatin1String(candidate.name))
            prop = &candidate;

    const double cx = width * 0.52;
    const double cy = height * 0.46;
    const double bodyLength = width * prop->length;
    const double bodyHeight = height * prop->height;
    const double head = cx + bodyLength / 2;
    const double rear = cx - bodyLength / 2;

    QPainterPath bodyPath;
    if (shape == QLatin1String("sturgeon")) {
        bodyPath.moveTo(head + 12, cy + 2);
        bodyPath.cubicTo(head - 20, cy - bodyHeight * 0.7, rear + 10, cy - bodyHeight * 0.5, rear,
                         cy);
        bodyPath.cubicTo(rear + 10, cy + bodyHeight * 0.5, head - 20, cy + bodyHeight * 0.6,
                         head + 12, cy + 2);
    } else {
        bodyPath.moveTo(head, cy);
        bodyPath.cubicTo(head - bodyLength * 0.15, cy - bodyHeight * 0.75, rear + bodyLength * 0.2,
                         cy - bodyHeight * 0.6, rear, cy);
        bodyPath.cubicTo(rear + bodyLength * 0.2, cy + bodyHeight * 0.6, head - bodyLength * 0.15,
                         cy + bodyHeight * 0.75, head, cy);
    }

    // Tail and fins behind the body.
    const double tail = width * prop->tail;
    const QColor tailColor = pattern == QLatin1String("tail") ? accent : body.darker(115);
    QPainterPath tailPath;
    tailPath.moveTo(rear + 4, cy);
    tailPath.lineTo(rear - tail, cy - tail * 0.8);
    tailPath.quadTo(rear - tail * 0.6, cy, rear - tail, cy + tail * 0.8);
    tailPath.closeSubpath();
    p.setPen(QPen(body.darker(160), 1));
    p.setBrush(tailColor);
    p.drawPath(tailPath);

    const double fin = height * prop->fin;
    QPainterPath dorsal;
    dorsal.moveTo(cx + bodyLength * 0.12, cy - bodyHeight * 0.45);
    dorsal.lineTo(cx - bodyLength * 0.05, cy - bodyHeight * 0.5 - fin);
    dorsal.lineTo(cx - bodyLength * 0.25, cy - bodyHeight * 0.38);
    dorsal.closeSubpath();
    QPainterPath anal;
    anal.moveTo(cx - bodyLength * 0.02, cy + bodyHeight * 0.45);
    anal.lineTo(cx - bodyLength * 0.14, cy + bodyHeight * 0.5 + fin * 0.7);
    anal.lineTo(cx - bodyLength * 0.28, cy + bodyHeight * 0.36);
    anal.closeSubpath();
    p.setBrush(tailColor);
    p.drawPath(dorsal);
    p.drawPath(anal);

    QLinearGradient shade(0, cy - bodyHeight / 2, 0, cy + bodyHeight / 2);
    shade.setColorAt(0, body.darker(120));
    shade.setColorAt(0.6, body);
    shade.setColorAt(1, body.lighter(135));
    p.setBrush(shade);
    p.drawPath(bodyPath);

    // The pattern, kept inside the body outline.
    p.save();
    p.setClipPath(bodyPath);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    if (pattern == QLatin1String("stripe")) {
        p.drawRect(QRectF(rear, cy - bodyHeight * 0.12, bodyLength * 0.85, bodyHeight * 0.16));
    } else if (pattern == QLatin1String("stripes")) {
        for (int i = -2; i <= 2; ++i)
            p.drawRect(QRectF(rear, cy + i * bodyHeight * 0.18 - 1.5, bodyLength * 0.9, 3));
    } else if (pattern == QLatin1String("bars")) {
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(head - bodyLength * (0.22 + i * 0.3), cy - bodyHeight,
                              bodyLength * 0.09, bodyHeight * 2));
    } else if (pattern == QLatin1String("spots")) {
        for (int i = 0; i < 14; ++i) {
            const double r = random.between(2, 5);
            p.drawEllipse(QPointF(random.between(int(rear), int(head)),
                                  cy + random.between(-int(bodyHeight / 2), int(bodyHeight / 2))),
                          r, r);
        }
    } else if (pattern == QLatin1String("half")) {
        p.drawRect(QRectF(rear, cy - bodyHeight, bodyLength * 0.5, bodyHeight * 2));
    } else if (pattern == QLatin1String("spot")) {
        QPolygonF wedge;
        wedge << QPointF(cx, cy - bodyHeight * 0.3) << QPointF(rear + 6, cy - bodyHeight * 0.1)
              << QPointF(rear + 6, cy + bodyHeight * 0.1) << QPointF(cx, cy + bodyHeight * 0.25);
        p.drawPolygon(wedge);
    } else if (pattern == QLatin1String("plates")) {
        for (double x = rear + 10; x < head - 10; x += 12) {
            QPolygonF plate;
            plate << QPointF(x, cy - bodyHeight * 0.42) << QPointF(x + 4, cy - bodyHeight * 0.3)
                  << QPointF(x, cy - bodyHeight * 0.18) << QPointF(x - 4, cy - bodyHeight * 0.3);
            p.drawPolygon(plate);
        }
    }
    p.restore();

    // Gill line and eye.
    p.setPen(QPen(body.darker(170), 1.2));
    p.setBrush(Qt::NoBrush);
    const double gill = head - bodyLength * 0.2;
    p.drawArc(
        QRectF(gill - bodyHeight * 0.3, cy - bodyHeight * 0.3, bodyHeight * 0.6, bodyHeight * 0.6),
        -60 * 16, 120 * 16);
    const double eyeX = head - bodyLength * 0.1;
    const double eyeY = cy - bodyHeight * 0.12;
    const double eye = std::max(2.5, bodyHeight * 0.09);
    p.setPen(QPen(Qt::black, 0.8));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(eyeX, eyeY), eye, eye);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(eyeX + eye * 0.25, eyeY), eye * 0.5, eye * 0.5);

    // Bubbles.
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(Qt::NoBrush);
    double by = cy - bodyHeight * 0.4;
    for (int i = 0; i < 3; ++i) {
        by -= 9 + i * 3;
        p.drawEllipse(QPointF(head + 8 + i * 3, by), 2.0 + i, 2.0 + i);
    }
    p.end();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "BMP"))
        fail(QStringLiteral("cannot encode a picture"));
    return bytes;
}

// ---------------------------------------------------------------------------------------

struct SampleData {
    std::vector<std::map<QString, QString>> customerRows;
    std::vector<std::map<QString, QString>> partRows;
    std::vector<std::map<QString, QString>> speciesRows;
    std::vector<Customer> customers;
    std::vector<Part> parts;
    std::vector<Order> orders;
    std::vector<QByteArray> pictures;
};

SampleData buildData(const QString& sourceDir) {
    SampleData data;
    data.customerRows = readTable(sourceDir + QStringLiteral("/customers.csv"));
    data.partRows = readTable(sourceDir + QStringLiteral("/parts.csv"));
    data.speciesRows = readTable(sourceDir + QStringLiteral("/species.csv"));
    for (const auto& row : data.customerRows)
        data.customers.push_back({row.at(QStringLiteral("CustNo")).toInt(),
                                  row.at(QStringLiteral("Contact")),
                                  row.at(QStringLiteral("TaxRate")).toDouble(),
                                  {}});
    for (const auto& row : data.partRows)
        data.parts.push_back({row.at(QStringLiteral("PartNo")).toInt(),
                              toCents(row.at(QStringLiteral("ListPrice")))});

    Sequence random(20250101);
    const int orderCount = 200;
    const int itemCount = 1000;
    const QDate first(2025, 1, 2);
    const QDate last(2026, 12, 30);
    const int span = int(first.daysTo(last));

    // Sale dates on working days, in order; order numbers follow them.
    std::vector<QDate> dates;
    while (int(dates.size()) < orderCount) {
        const QDate date = first.addDays(random.between(0, span));
        if (date.dayOfWeek() <= 5)
            dates.push_back(date);
    }
    std::sort(dates.begin(), dates.end());

    // Every customer buys at least once; the other orders go to random customers.
    std::vector<size_t> buyers;
    for (size_t c = 0; c < data.customers.size(); ++c)
        buyers.push_back(c);
    while (int(buyers.size()) < orderCount)
        buyers.push_back(size_t(random.between(0, int(data.customers.size()) - 1)));
    random.shuffle(buyers);

    // Lines per order: between 1 and 9, 1000 in all.
    std::vector<int> lineCounts(orderCount);
    int lines = 0;
    for (int& count : lineCounts) {
        count = random.between(2, 8);
        lines += count;
    }
    while (lines != itemCount) {
        int& count = lineCounts[size_t(random.between(0, orderCount - 1))];
        if (lines < itemCount && count < 9) {
            ++count;
            ++lines;
        } else if (lines > itemCount && count > 1) {
            --count;
            --lines;
        }
    }

    static const int employees[] = {11, 24, 37, 45, 52, 61, 70, 83};
    static const char* carriers[] = {"UPS", "DHL", "FedEx", "Post", "Courier", "Pickup"};
    static const char* terms[] = {"Net 30", "Net 15", "Prepaid", "COD"};
    static const char* payments[] = {"Credit", "Check", "Cash", "Transfer", "Card"};

    for (int i = 0; i < orderCount; ++i) {
        Order order;
        order.orderNo = 5001 + i;
        order.customer = buyers[size_t(i)];
        order.saleDate = dates[size_t(i)];
        order.shipDate = QDateTime(order.saleDate.addDays(random.between(1, 5)),
                                   QTime(random.between(8, 17), random.between(0, 3) * 15));
        order.empNo = employees[random.between(0, 7)];
        order.shipVia = QString::fromLatin1(carriers[random.between(0, 5)]);
        order.terms = QString::fromLatin1(terms[random.between(0, 3)]);
        order.paymentMethod = order.terms == QLatin1String("Prepaid")
                                  ? QString::fromLatin1(payments[random.between(3, 4)])
                                  : QString::fromLatin1(payments[random.between(0, 4)]);

        std::vector<size_t> partIndexes;
        for (size_t p = 0; p < data.parts.size(); ++p)
            partIndexes.push_back(p);
        random.shuffle(partIndexes);
        for (int line = 0; line < lineCounts[size_t(i)]; ++line) {
            const Part& part = data.parts[partIndexes[size_t(line)]];
            const int roll = random.between(1, 100);
            Item item{line + 1, part.partNo, random.between(1, 12),
                      roll <= 80 ? 0 : (roll <= 92 ? 5 : 10)};
            order.itemsTotal +=
                roundedDivide(part.listPriceCents * item.qty * (100 - item.discount), 100);
            order.items.push_back(item);
        }
        const Customer& customer = data.customers[order.customer];
        order.freight = order.shipVia == QLatin1String("Pickup")
                            ? 0
                            : 500 + std::int64_t(random.between(0, 3500));
        const std::int64_t tax = std::llround(double(order.itemsTotal) * customer.taxRate / 100.0);
        // Orders on credit terms from the last month are still open.
        const bool open =
            order.terms.startsWith(QLatin1String("Net")) && order.saleDate.daysTo(last) < 30;
        order.amountPaid = open ? 0 : order.itemsTotal + tax + order.freight;
        data.orders.push_back(std::move(order));
    }
    for (const Order& order : data.orders) {
        Customer& customer = data.customers[order.customer];
        const QDateTime invoice(order.saleDate, QTime(17, 30));
        if (!customer.lastInvoice.isValid() || invoice > customer.lastInvoice)
            customer.lastInvoice = invoice;
    }
    for (const auto& row : data.speciesRows)
        data.pictures.push_back(drawFish(row, random));
    return data;
}

// ---------------------------------------------------------------------------------------

class Writer {
public:
    Writer(QSqlDatabase db, bool postgres) : m_db(std::move(db)), m_postgres(postgres) {}

    void exec(const QString& sql) {
        QSqlQuery query(m_db);
        if (!query.exec(sql))
            fail(QStringLiteral("%1\n%2").arg(sql, query.lastError().text()));
    }

    void insert(const QString& table, const QStringList& columns,
                const std::vector<std::vector<QVariant>>& rows) {
        QStringList quoted;
        QStringList marks;
        for (const QString& column : columns) {
            quoted << (column.contains(u' ') ? u'"' + column + u'"' : column);
            marks << QStringLiteral("?");
        }
        QSqlQuery query(m_db);
        if (!query.prepare(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(table, quoted.join(QLatin1String(", ")), marks.join(QLatin1String(", ")))))
            fail(query.lastError().text());
        for (const auto& row : rows) {
            for (size_t i = 0; i < row.size(); ++i)
                query.bindValue(int(i), row[i]);
            if (!query.exec())
                fail(QStringLiteral("%1: %2").arg(table, query.lastError().text()));
        }
    }

    // Dates as ISO text for SQLite, as dates for PostgreSQL.
    QVariant date(const QDate& d) const {
        return m_postgres ? QVariant(d) : QVariant(d.toString(Qt::ISODate));
    }
    QVariant timestamp(const QDateTime& dt) const {
        if (!dt.isValid())
            return QVariant();
        return m_postgres ? QVariant(dt)
                          : QVariant(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }

private:
    QSqlDatabase m_db;
    bool m_postgres;
};

QVariant textOrNull(const QString& text) {
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void writeData(const SampleData& data, const QString& schemaFile, QSqlDatabase db, bool postgres) {
    Writer w(db, postgres);
    if (postgres) {
        w.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        for (const char* table : {"ITEMS", "ORDERS", "PARTS", "CUSTOMER", "BIOLIFE"})
            w.exec(QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE").arg(QLatin1String(table)));
        for (const char* domain : {"CURRENCY", "MEMO", "GRAPHIC"})
            w.exec(QStringLiteral("DROP DOMAIN IF EXISTS %1").arg(QLatin1String(domain)));
        w.exec(QStringLiteral("CREATE DOMAIN CURRENCY AS NUMERIC(15, 4)"));
        w.exec(QStringLiteral("CREATE DOMAIN MEMO AS TEXT"));
        w.exec(QStringLiteral("CREATE DOMAIN GRAPHIC AS BYTEA"));
    }
    QFile file(schemaFile);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(schemaFile));
    QString script;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n'))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            script += line + u'\n';
    if (!db.transaction())
        fail(db.lastError().text());
    for (const QString& statement : script.split(u';'))
        if (!statement.trimmed().isEmpty())
            w.exec(statement.trimmed());

    std::vector<std::vector<QVariant>> rows;
    for (size_t i = 0; i < data.customerRows.size(); ++i) {
        const auto& r = data.customerRows[i];
        rows.push_back(
            {r.at(QStringLiteral("CustNo")).toInt(), r.at(QStringLiteral("Company")),
             textOrNull(r.at(QStringLiteral("Contact"))), textOrNull(r.at(QStringLiteral("Addr1"))),
             textOrNull(r.at(QStringLiteral("Addr2"))), textOrNull(r.at(QStringLiteral("City"))),
             textOrNull(r.at(QStringLiteral("State"))), textOrNull(r.at(QStringLiteral("Zip"))),
             textOrNull(r.at(QStringLiteral("Country"))), textOrNull(r.at(QStringLiteral("Phone"))),
             textOrNull(r.at(QStringLiteral("FAX"))), data.customers[i].taxRate,
             w.timestamp(data.customers[i].lastInvoice)});
    }
    w.insert(QStringLiteral("CUSTOMER"),
             QStringLiteral("CustNo Company Contact Addr1 Addr2 City State Zip Country Phone FAX "
                            "TaxRate LastInvoiceDate")
                 .split(u' '),
             rows);

    rows.clear();
    for (const auto& r : data.partRows)
        rows.push_back({r.at(QStringLiteral("PartNo")).toInt(),
                        r.at(QStringLiteral("VendorNo")).toInt(),
                        r.at(QStringLiteral("Description")), r.at(QStringLiteral("OnHand")).toInt(),
                        r.at(QStringLiteral("OnOrder")).toInt(),
                        centsValue(toCents(r.at(QStringLiteral("Cost")))),
                        centsValue(toCents(r.at(QStringLiteral("ListPrice"))))});
    w.insert(
        QStringLiteral("PARTS"),
        QStringLiteral("PartNo VendorNo Description OnHand OnOrder Cost ListPrice").split(u' '),
        rows);

    rows.clear();
    std::vector<std::vector<QVariant>> itemRows;
    for (const Order& o : data.orders) {
        const Customer& c = data.customers[o.customer];
        rows.push_back({o.orderNo, c.custNo, w.date(o.saleDate), w.timestamp(o.shipDate), o.empNo,
                        c.contact, o.shipVia, o.terms, o.paymentMethod, centsValue(o.itemsTotal),
                        c.taxRate, centsValue(o.freight), centsValue(o.amountPaid)});
        for (const Item& item : o.items)
            itemRows.push_back({o.orderNo, item.itemNo, item.partNo, item.qty, item.discount});
    }
    w.insert(QStringLiteral("ORDERS"),
             QStringLiteral("OrderNo CustNo SaleDate ShipDate EmpNo ShipToContact ShipVIA Terms "
                            "PaymentMethod ItemsTotal TaxRate Freight AmountPaid")
                 .split(u' '),
             rows);
    w.insert(QStringLiteral("ITEMS"),
             QStringLiteral("OrderNo ItemNo PartNo Qty Discount").split(u' '), itemRows);

    rows.clear();
    for (size_t i = 0; i < data.speciesRows.size(); ++i) {
        const auto& r = data.speciesRows[i];
        const double cm = r.at(QStringLiteral("Length (cm)")).toDouble();
        rows.push_back({r.at(QStringLiteral("Species No")).toInt(),
                        r.at(QStringLiteral("Category")), r.at(QStringLiteral("Common_Name")),
                        r.at(QStringLiteral("Species Name")), cm,
                        std::round(cm / 2.54 * 100.0) / 100.0, r.at(QStringLiteral("Notes")),
                        data.pictures[i]});
    }
    w.insert(QStringLiteral("BIOLIFE"),
             QStringList{QStringLiteral("Species No"), QStringLiteral("Category"),
                         QStringLiteral("Common_Name"), QStringLiteral("Species Name"),
                         QStringLiteral("Length (cm)"), QStringLiteral("Length_In"),
                         QStringLiteral("Notes"), QStringLiteral("Graphic")},
             rows);
    if (!db.commit())
        fail(db.lastError().text());
}

// "host=H port=P dbname=D user=U key=value..." into the connection's settings.
void configurePostgres(QSqlDatabase& db, const QString& description) {
    QStringList options;
    for (const QString& pair : description.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            fail(QStringLiteral("bad connection setting \"%1\"").arg(pair));
        const QString key = pair.left(eq);
        const QString value = pair.mid(eq + 1);
        if (key == QLatin1String("host"))
            db.setHostName(value);
        else if (key == QLatin1String("port"))
            db.setPort(value.toInt());
        else if (key == QLatin1String("dbname"))
            db.setDatabaseName(value);
        else if (key == QLatin1String("user"))
            db.setUserName(value);
        else if (key == QLatin1String("password"))
            fail(QStringLiteral("give the password through PGPASSWORD or PGPASSFILE"));
        else
            options << pair;
    }
    db.setConnectOptions(options.join(u';'));
}

int run(const QStringList& args) {
    QString source;
    QString output;
    QString postgres;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--source"))
            source = args[i + 1];
        else if (args[i] == QLatin1String("--output"))
            output = args[i + 1];
        else if (args[i] == QLatin1String("--postgresql"))
            postgres = args[i + 1];
        else
            fail(QStringLiteral("unknown option %1").arg(args[i]));
    }
    if (source.isEmpty() || output.isEmpty() == postgres.isEmpty()) {
        std::fputs("usage: kwsample --source DIR (--output FILE.sqlite | --postgresql "
                   "\"host=H port=P dbname=D user=U\")\n",
                   stderr);
        return 2;
    }
    const SampleData data = buildData(source);
    const QString schema = source + QStringLiteral("/schema.sql");
    if (!postgres.isEmpty()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("out"));
        configurePostgres(db, postgres);
        if (!db.open())
            fail(db.lastError().text());
        writeData(data, schema, db, true);
        db.close();
        return 0;
    }
    // Written under a temporary name and renamed, so a failed run leaves no half file.
    const QString partial = output + QStringLiteral(".part");
    QFile::remove(partial);
    QDir().mkpath(QFileInfo(output).absolutePath());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("out"));
        db.setDatabaseName(partial);
        if (!db.open())
            fail(db.lastError().text());
        writeData(data, schema, db, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("out"));
    QFile::remove(output);
    if (!QFile::rename(partial, output))
        fail(QStringLiteral("cannot write %1").arg(output));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        const int rc = run(QCoreApplication::arguments().mid(1));
        QSqlDatabase::removeDatabase(QStringLiteral("out"));
        return rc;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kwsample: %s\n", e.what());
        return 1;
    }
}
