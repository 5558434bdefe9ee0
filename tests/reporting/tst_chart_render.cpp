#include "chart.h"
#include "drawn_categories.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include <tuple>

using chart::SeriesKind;

namespace {

// Pixels of the image within a few steps of the colour, as antialiasing leaves them.
int pixelsOf(const QImage &image, const QColor &colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 8 && std::abs(c.green() - colour.green()) < 8
                && std::abs(c.blue() - colour.blue()) < 8)
                ++count;
        }
    return count;
}

}

class TestChartRender : public QObject {
    Q_OBJECT

private slots:
    void everyKindDraws_data();
    void everyKindDraws();
    void emptySeriesDraws();
    void valueAxisLabelsAreDistinct_data();
    void valueAxisLabelsAreDistinct();
    void labelsKeepTheirPlaces_data();
    void labelsKeepTheirPlaces();
    void pointsStandOutFromThePanel_data();
    void pointsStandOutFromThePanel();
    void unloadableModuleIsShown();
};

void TestChartRender::everyKindDraws_data()
{
    QTest::addColumn<SeriesKind>("kind");
    QTest::addColumn<bool>("colorEach");
    QTest::newRow("line") << SeriesKind::Line << false;
    QTest::newRow("bar") << SeriesKind::Bar << false;
    QTest::newRow("bar, colour each") << SeriesKind::Bar << true;
    QTest::newRow("point, colour each") << SeriesKind::Point << true;
    QTest::newRow("pie, colour each") << SeriesKind::Pie << true;
    QTest::newRow("radar") << SeriesKind::Radar << false;
    QTest::newRow("pyramid, colour each") << SeriesKind::Pyramid << true;
}

// Offscreen, each kind draws its points in the series' colour, or in a colour per
// point, with the header and footer texts beside them; the drawing keeps the points
// as they were given.
void TestChartRender::everyKindDraws()
{
    QFETCH(SeriesKind, kind);
    QFETCH(bool, colorEach);
    chart::Chart c;
    c.setPanelColor(Qt::white);
    c.addSeries(kind);
    c.addHeaderLine(QStringLiteral("Computers by Location"));
    c.setFooterFont(6, Qt::black);
    c.addFooterLine(QStringLiteral("12/12/2026 11:00 PM"));
    c.setColorEachPoint(colorEach);
    c.addPoint(QStringLiteral("HQ 1st Floor"), 899);
    c.addPoint(QStringLiteral("HQ 2nd Floor"), 2398);
    c.addPoint(QStringLiteral("Server Room"), 4200);
    c.setValueFormat(QStringLiteral("#,##0.00"));
    QCOMPARE(c.seriesKind(), kind);
    QCOMPARE(c.pointCount(), 3);
    QCOMPARE(c.valueText(1), QStringLiteral("2,398.00"));

    const QImage image = c.renderImage(QSize(640, 420));
    QVERIFY(!image.isNull());
    if (qEnvironmentVariableIsSet("CORVANE_CHART_PNG"))
        image.save(QDir(qEnvironmentVariable("CORVANE_CHART_PNG")).filePath(QString::fromLatin1(QTest::currentDataTag()) + ".png"));
    QVERIFY2(pixelsOf(image, c.pointColor(0)) > 40, "the first point's colour is not drawn");
    if (colorEach) {
        QVERIFY(c.pointColor(1) != c.pointColor(0));
        QVERIFY2(pixelsOf(image, c.pointColor(1)) > 40, "the second point's own colour is not drawn");
    } else {
        QCOMPARE(c.pointColor(2), c.pointColor(0));
    }
    QVERIFY2(pixelsOf(image, Qt::black) > 20, "no text is drawn");
}

// A query without rows gives an empty series: the header still draws.
void TestChartRender::emptySeriesDraws()
{
    for (SeriesKind kind : {SeriesKind::Line, SeriesKind::Bar, SeriesKind::Point, SeriesKind::Pie, SeriesKind::Radar,
                            SeriesKind::Pyramid}) {
        chart::Chart c;
        c.addSeries(kind);
        c.addHeaderLine(QStringLiteral("Nothing"));
        QCOMPARE(c.pointCount(), 0);
        const QImage image = c.renderImage(QSize(300, 200));
        QVERIFY(pixelsOf(image, Qt::black) > 0);
    }
}

void TestChartRender::valueAxisLabelsAreDistinct_data()
{
    QTest::addColumn<SeriesKind>("kind");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("counts 1 and 2") << SeriesKind::Bar << QList<double>{1, 2} << "0" << QStringList{"0", "1", "2", "3"};
    QTest::newRow("one count of 1") << SeriesKind::Line << QList<double>{1} << "0" << QStringList{"0", "1", "2"};
    QTest::newRow("counts up to 4") << SeriesKind::Point << QList<double>{3, 4, 1} << "0"
                                    << QStringList{"0", "2", "4", "6"};
    QTest::newRow("money") << SeriesKind::Bar << QList<double>{899, 2398, 4200} << "#,##0.00"
                           << QStringList{"0.00", "2000.00", "4000.00", "6000.00"};
    QTest::newRow("fractions") << SeriesKind::Line << QList<double>{0.2, 0.35} << "0.00"
                               << QStringList{"0.00", "0.10", "0.20", "0.30", "0.40"};
    QTest::newRow("below zero") << SeriesKind::Bar << QList<double>{-3, 5} << "0"
                                << QStringList{"-5", "0", "5", "10"};
    QTest::newRow("radar") << SeriesKind::Radar << QList<double>{1, 2, 2} << "0" << QStringList{"0", "1", "2", "3"};
}

// The value axis of a small count labels each tick with a number of its own, as the
// labels write it, and its top label stands above the highest value: the ticks lie on
// numbers the format can write. Read from the axis the drawing made.
void TestChartRender::valueAxisLabelsAreDistinct()
{
    QFETCH(SeriesKind, kind);
    QFETCH(QList<double>, values);
    QFETCH(QString, format);
    QFETCH(QStringList, labels);
    chart::Chart c;
    c.addSeries(kind);
    c.setValueFormat(format);
    for (double v : values)
        c.addPoint(QString::number(v), v);
    c.renderImage(QSize(400, 300));
    QVERIFY(c.drawing());
    auto *view = qobject_cast<QChartView *>(c.drawing()->widget());
    QVERIFY(view);
    QValueAxis *axis = nullptr;
    // The value axis; a radar's angles are a category axis, itself a kind of value axis.
    for (QAbstractAxis *a : view->chart()->axes())
        if (!qobject_cast<QCategoryAxis *>(a))
            if (auto *v = qobject_cast<QValueAxis *>(a))
                axis = v;
    QVERIFY(axis);
    QStringList shown;
    const int ticks = axis->tickCount();
    QVERIFY(ticks >= 2);
    for (int i = 0; i < ticks; ++i) {
        const double at = axis->min() + (axis->max() - axis->min()) * i / (ticks - 1);
        shown << QString::asprintf(qPrintable(axis->labelFormat()), at);
    }
    QCOMPARE(shown, labels);
}

void TestChartRender::labelsKeepTheirPlaces_data()
{
    QTest::addColumn<SeriesKind>("kind");
    QTest::addColumn<bool>("colorEach");
    QTest::addColumn<QStringList>("labels");
    // A group of computers with no location comes as a Null label.
    const QStringList null{QStringLiteral("HQ 1st Floor"), QString(), QStringLiteral("Server Room")};
    const QStringList empty{QStringLiteral("HQ 1st Floor"), QStringLiteral(""), QStringLiteral("Server Room")};
    const QStringList repeated{QStringLiteral("HQ"), QStringLiteral("Lab"), QStringLiteral("HQ")};
    const QStringList nullAndEmpty{QString(), QStringLiteral(""), QStringLiteral("HQ")};
    const QStringList blanks{QStringLiteral(" "), QString(), QStringLiteral(" "), QStringLiteral("")};
    for (const auto &[name, kind, each] : {std::tuple{"bar", SeriesKind::Bar, false},
                                           std::tuple{"bar, colour each", SeriesKind::Bar, true},
                                           std::tuple{"line", SeriesKind::Line, false},
                                           std::tuple{"point", SeriesKind::Point, true},
                                           std::tuple{"radar", SeriesKind::Radar, true}}) {
        QTest::addRow("%s, a Null label", name) << kind << each << null;
        QTest::addRow("%s, an empty label", name) << kind << each << empty;
        QTest::addRow("%s, a repeated label", name) << kind << each << repeated;
        QTest::addRow("%s, Null and empty labels", name) << kind << each << nullAndEmpty;
        QTest::addRow("%s, blank labels", name) << kind << each << blanks;
    }
}

// Each value keeps a category of its own on the axis the drawing made, in order, so
// no value moves onto the label of another: a Null or empty label shows as nothing,
// a repeated one as its text, whatever the axis adds to tell them apart drawing as
// nothing.
void TestChartRender::labelsKeepTheirPlaces()
{
    QFETCH(SeriesKind, kind);
    QFETCH(bool, colorEach);
    QFETCH(QStringList, labels);
    chart::Chart c;
    c.addSeries(kind);
    c.setColorEachPoint(colorEach);
    for (int i = 0; i < labels.size(); ++i)
        c.addPoint(labels.at(i), i + 1);
    c.renderImage(QSize(400, 300));
    QVERIFY(c.drawing());
    const auto [categories, font] = drawnCategories(c);
    QCOMPARE(categories.size(), labels.size());
    const QFontMetricsF metrics(font);
    for (int i = 0; i < labels.size(); ++i) {
        const QString &category = categories.at(i);
        QVERIFY2(category.startsWith(labels.at(i)), qPrintable(QStringLiteral("%1: %2").arg(i).arg(category)));
        QCOMPARE(metrics.horizontalAdvance(category), metrics.horizontalAdvance(labels.at(i)));
    }
}

void TestChartRender::pointsStandOutFromThePanel_data()
{
    QTest::addColumn<QColor>("panel");
    QTest::newRow("white") << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black);
    QTest::newRow("red, the series' colour") << QColor(255, 0, 0);
    QTest::newRow("green") << QColor(0, 128, 0);
    QTest::newRow("silver") << QColor(192, 192, 192);
    QTest::newRow("nearly white") << QColor(250, 250, 250);
}

// No point takes the panel's colour, nor one too near it to be seen on it, whether
// each point has its own colour or the series has one; points side by side still
// differ.
void TestChartRender::pointsStandOutFromThePanel()
{
    QFETCH(QColor, panel);
    const auto near = [&panel](const QColor &colour) {
        return std::abs(colour.red() - panel.red()) < 32 && std::abs(colour.green() - panel.green()) < 32
               && std::abs(colour.blue() - panel.blue()) < 32;
    };
    chart::Chart c;
    c.setPanelColor(panel);
    c.addSeries(SeriesKind::Pie);
    QVERIFY2(!near(c.pointColor(0)), qPrintable(c.pointColor(0).name()));
    c.setColorEachPoint(true);
    for (int i = 0; i < 64; ++i) {
        QVERIFY2(!near(c.pointColor(i)), qPrintable(QStringLiteral("%1: %2").arg(i).arg(c.pointColor(i).name())));
        QVERIFY(c.pointColor(i) != c.pointColor(i + 1));
    }
}

// A chart whose drawing module cannot be loaded says why in place of the drawing,
// and still paints the pyramid, which needs no module. The program looks for its
// modules beside the executable first: a copy of this test is run from a folder
// where the module's file is no library.
void TestChartRender::unloadableModuleIsShown()
{
    if (qEnvironmentVariableIsSet("CHART_MODULE_UNLOADABLE")) {
        chart::Chart c;
        QVERIFY(!c.drawing());
        c.addSeries(SeriesKind::Bar);
        c.addPoint(QStringLiteral("HQ"), 10);
        auto *reason = c.findChild<QLabel *>(QStringLiteral("drawingUnavailable"));
        QVERIFY(reason);
        QVERIFY(reason->text().startsWith(QStringLiteral("The chart cannot be drawn. The program module ")));
        QVERIFY2(reason->text().contains(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libcorvane_chart_drawing.so"))),
                 qPrintable(reason->text()));
        c.renderImage(QSize(300, 200));
        QVERIFY(reason->isVisibleTo(&c));
        c.addSeries(SeriesKind::Pyramid);
        c.addPoint(QStringLiteral("HQ"), 10);
        QVERIFY(!reason->isVisibleTo(&c));
        QVERIFY(pixelsOf(c.renderImage(QSize(300, 200)), c.pointColor(0)) > 40);
        return;
    }
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("tst_chart_render"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QFile module(folder.filePath(QStringLiteral("libcorvane_chart_drawing.so")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write("not a library\n");
    module.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CHART_MODULE_UNLOADABLE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("unloadableModuleIsShown")});
    QVERIFY(child.waitForFinished(-1));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, child.readAll().constData());
}

QTEST_MAIN(TestChartRender)
#include "tst_chart_render.moc"
