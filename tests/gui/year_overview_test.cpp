// "Roční přehled": opened from the main window, a double click lists the
// month in the main window's way, the reserved capacity is kept, the table
// copies and exports. "Lokality" and the sync into a store, which show the
// same months of many sites.

#include "GuiSupport.h"
#include "analysis/BillWindow.h"
#include "analysis/QuietListing.h"
#include "analysis/YearOverviewWindow.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "output/OutputWindow.h"
#include "store/SitesWindow.h"
#include "store/StoreDb.h"
#include "store/SyncWindow.h"
#include "ui/WindowSupport.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

class YearOverviewTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(kwtest::isolateSettings()); }
    void openListKeepCapacity();
    void billRowsInvoiceAndTolerance();
    void sitesOfStore();
    void syncIntoStore();
};

// Device 0 from December 2023 to 20 March 2024.
void WriteDemo(kwtest::Program& program)
{
    kw::demo::DemoOptions options;
    options.devices = {0};
    options.lastDay = {2024, 3, 20};
    options.months = 4;
    program.dir.writeDemoArchive(options);
}

void YearOverviewTest::openListKeepCapacity()
{
    kwtest::clearSettings();
    kwtest::Program program;
    WriteDemo(program);
    QVERIFY(program.start());
    kw::Application& app = *program.app;

    // The listing year is yesterday's, which has no files: the newest year
    // that has them is shown.
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("RocniPrehled1"))->trigger();
    kw::YearOverviewWindow* window = app.yearOverviewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* year = kwtest::findChild<QComboBox>(window, QStringLiteral("ComboBoxRok"));
    auto* block = kwtest::findChild<QComboBox>(window, QStringLiteral("ComboBoxBlok"));
    auto* table = kwtest::findChild<QTableWidget>(window, QStringLiteral("TablePrehled"));
    auto* capacity = kwtest::findChild<QLineEdit>(window, QStringLiteral("EditKapacita"));
    QCOMPARE(year->currentText(), QStringLiteral("2024"));
    QCOMPARE(table->rowCount(), 12);
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("ÚNOR"));
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("bez souboru"));

    // The reactive block, with a capacity typed the Czech way.
    QCOMPARE(block->count(), 2);
    block->setCurrentIndex(1);
    emit block->activated(1);
    QVERIFY(table->horizontalHeaderItem(2)->text().contains(QStringLiteral("kVArh")));
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("–"));
    capacity->setFocus();
    capacity->setText(QStringLiteral("31,025"));
    QTest::keyClick(capacity, Qt::Key_Return);
    const QString folder = QString::fromStdString(app.ProgramPath);
    QVERIFY(kw::ReservedCapacity(folder, 0, 2) == std::optional<double>(31.025));
    QVERIFY(!kw::ReservedCapacity(folder, 0, 1));

    // A double click on February lists it as "CELÝ MĚSÍC" of that block, and
    // the period tree shows February chosen instead of January.
    auto* tree = kwtest::findChild<QTreeWidget>(app.mainWindow(), QStringLiteral("TreeViewObdobi"));
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    {
        kwtest::BoxAnswerer no(QMessageBox::No);
        const QPoint at = table->visualItemRect(table->item(1, 0)).center();
        // A real double click: the first click selects, the second lists.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    kw::Engine& e = app.engine();
    QCOMPARE(e.listing.ListingYear, 2024);
    QCOMPARE(e.listing.ListingMonth, 2);
    QCOMPARE(app.mainWindow()->shownPeriodText(), QStringLiteral("ÚNOR 2024"));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("ÚNOR"));
    QCOMPARE(QString::fromStdString(e.listing.EditVypis), QStringLiteral("MĚSÍC"));
    QVERIFY(
        QString::fromStdString(e.description.CurrentBlockTitle).startsWith(QStringLiteral("J")));
    QVERIFY(app.outputWindow()->isVisible());
    const std::vector<kw::GraphBar>& bars = e.graph.bars();
    int over = 0;
    double top = bars.at(0).y;
    for (const kw::GraphBar& bar : bars) {
        over += bar.y > 31.025;
        top = std::max(top, bar.y);
    }
    const kw::MonthOverview& february = window->overview().months.at(1);
    QCOMPARE(table->item(1, 1)->text().toInt(), int(bars.size()));
    QCOMPARE(february.maximum, top);
    QVERIFY(over > 0);
    QCOMPARE(table->item(1, 6)->text().toInt(), over);

    // Opened again from the period tree, the capacity is still there.
    window->hide();
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("RocniPrehled2"))->trigger();
    QVERIFY(window->isVisible());
    block->setCurrentIndex(1);
    emit block->activated(1);
    QCOMPARE(capacity->text(), QStringLiteral("31,025"));
    // Checked as typed: an invalid value is marked and counts nothing, before Enter.
    capacity->setFocus();
    capacity->selectAll();
    QTest::keyClicks(capacity, QStringLiteral("abc-1"));
    QVERIFY(!capacity->styleSheet().isEmpty());
    QCOMPARE(table->item(1, 6)->text(), QStringLiteral("–"));
    capacity->selectAll();
    QTest::keyClicks(capacity, QStringLiteral("31,025"));

    // Ctrl+C copies the table with its headings; the CSV is the report's.
    table->clearSelection();
    table->setFocus();
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 14);
    QVERIFY(lines[0].startsWith(QStringLiteral("Měsíc\tČtvrthodin\tEnergie [kVArh]")));
    QCOMPARE(lines[2].split(QLatin1Char('\t')).value(6), QString::number(over));
    const QString csv = program.dir.file(QStringLiteral("rok.csv"));
    {
        kwtest::FileDialogAnswerer answer(csv);
        kwtest::findChild<QAction>(window, QStringLiteral("ExportExcelCSV1"))->trigger();
    }
    QVERIFY(window->findChild<QStatusBar*>()->currentMessage().contains(QStringLiteral("rok.csv")));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = file.readAll().split('\n');
    QCOMPARE(rows.size(), 14);
    QVERIFY(rows[0].startsWith("\xEF\xBB\xBFMěsíc;Stav;Čtvrthodin;Z možných;Energie [kVArh]"));
    QVERIFY(
        rows[2].startsWith("2024-02;data;" + QByteArray::number(qulonglong(bars.size())) + ";"));

    // A month file copied over February shows in the open window within two
    // seconds; the file put back, an export right away holds its figures again.
    const QDir folderDir(folder);
    const QString februaryFile = folderDir.filePath(folderDir.entryList({"*_24_02.DAT"}).value(0));
    const QString kept = program.dir.file(QStringLiteral("unor.bak"));
    const QString shownBefore = table->item(1, 2)->text();
    QVERIFY(QFile::rename(februaryFile, kept));
    QVERIFY(QFile::copy(folderDir.filePath(folderDir.entryList({"*_24_01.DAT"}).value(0)),
                        februaryFile));
    QTRY_VERIFY_WITH_TIMEOUT(table->item(1, 2)->text() != shownBefore, 2000);
    QVERIFY(QFile::remove(februaryFile) && QFile::copy(kept, februaryFile));
    {
        kwtest::FileDialogAnswerer answer(program.dir.file(QStringLiteral("rok2.csv")));
        kwtest::findChild<QAction>(window, QStringLiteral("ExportExcelCSV1"))->trigger();
    }
    QFile again(program.dir.file(QStringLiteral("rok2.csv")));
    QVERIFY(again.open(QIODevice::ReadOnly));
    QCOMPARE(again.readAll().split('\n').value(2), rows[2]);

    // A month file that cannot be read is named, not passed off as a month
    // without data (its read fails with EIO: page 0 is never mapped).
    const QStringList march = folderDir.entryList({QStringLiteral("*_24_03.DAT")});
    QCOMPARE(march.size(), 1);
    QVERIFY(QFile::remove(folderDir.filePath(march.first())));
    QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), folderDir.filePath(march.first())));
    window->hide();
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("RocniPrehled1"))->trigger();
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("0 z 2976"));
    const QString summary =
        kwtest::findChild<QLabel>(window, QStringLiteral("LabelSouhrn"))->text();
    QVERIFY2(summary.contains(QStringLiteral("Nelze přečíst 2024-03: ")), qPrintable(summary));
}

void YearOverviewTest::billRowsInvoiceAndTolerance()
{
    kwtest::clearSettings();
    kwtest::Program program;
    WriteDemo(program);
    program.dir.write(QStringLiteral("KWATRIX-SMLOUVA.INI"),
                      "[Zarizeni 0]\nCinnyBlok = 1\nJalovyBlok = 2\nTolerance = 1\n"
                      "[Zarizeni 0 Smlouva 2024-01-01]\nRocniRK = 30\n"
                      "[Zarizeni 0 Cenik 2024-01-01]\nCenaRocniRK = 250\nCenaMesicniRK = 300\n"
                      "CenaSite = 50\nTarif VT - pracovní dny = 1500\nTarif NT a dny volna = 900\n"
                      "Tarif Celkem = 0\n");
    QVERIFY(program.start());
    kw::Application& app = *program.app;
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("KontrolaVyuctovani1"))->trigger();
    kw::BillWindow* window = app.billWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* months = kwtest::findChild<QTableWidget>(window, QStringLiteral("TableVyuctovani"));
    auto* invoice = kwtest::findChild<QTableWidget>(window, QStringLiteral("TableFaktura"));

    // The rows are the core's bills of the year, figure by figure.
    kw::Engine& e = app.engine();
    kw::ContractFile file;
    QCOMPARE(file.Load(app.ProgramPath), 0);
    kw::QuietListing quiet(app.ProgramPath, 0, e.settings, 0);
    const kw::YearBill core = kw::ListBills(quiet, *file.contracts.find(0), e.division, 2024, 0);
    QCOMPARE(months->rowCount(), int(core.months.size()));
    const auto number = [](const QTableWidgetItem* item) {
        return item->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    };
    for (int row = 0; row < months->rowCount(); ++row) {
        const kw::MonthBill& m = core.months[size_t(row)];
        const struct {
            int column;
            double expected;
        } figures[] = {
            {2, m.active.maximum}, {6, m.energy}, {7, m.tanPhi}, {10, m.total.value_or(0)}};
        for (const auto& f : figures)
            QVERIFY2(std::abs(number(months->item(row, f.column)) - f.expected) < 0.006,
                     qPrintable(QStringLiteral("%1/%2").arg(row).arg(f.column)));
        QCOMPARE(months->item(row, 10)->text().isEmpty(), !(m.complete && m.total));
        QCOMPARE(months->item(row, 1)->font().italic(), !m.complete);
    }

    // February: an amount within the tolerance stays plain, one beyond it is
    // red; both are in the file and come back from it.
    months->setCurrentCell(1, 0);
    const struct {
        const char* key;
        double factor;
        bool red;
    } cases[] = {{"rk", 1.005, false}, {"sit", 1.05, true}};
    std::map<std::string, double> typed;
    for (const auto& c : cases) {
        int row = 0;
        while (invoice->item(row, 0)->data(Qt::UserRole).toString() != QLatin1String(c.key))
            ++row;
        const double value = std::round(number(invoice->item(row, 1)) * c.factor * 100) / 100;
        typed[c.key] = value;
        invoice->item(row, 2)->setText(QString::number(value, 'f', 2).replace('.', ','));
        QCOMPARE(invoice->item(row, 3)->background().color() == QColor(255, 205, 205), c.red);
    }
    kw::ContractFile saved;
    QCOMPARE(saved.Load(app.ProgramPath), 0);
    QVERIFY(saved.contracts.find(0)->invoiceOf(2024, 2));
    QVERIFY(saved.contracts.find(0)->invoiceOf(2024, 2)->items == typed);
    window->contractChanged();
    months->setCurrentCell(1, 0);
    for (int row = 0; row < invoice->rowCount(); ++row)
        if (typed.count(invoice->item(row, 0)->data(Qt::UserRole).toString().toStdString()))
            QVERIFY(!invoice->item(row, 2)->text().isEmpty());
}

// The store's files and the remembered stores in a folder of the test's own.
QString IsolateStores()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
    return home.path();
}

void YearOverviewTest::sitesOfStore()
{
    const std::string url = "sqlite:" + IsolateStores().toStdString() + "/sites.sqlite";
    kwtest::clearSettings();
    kwtest::Program program;
    WriteDemo(program);
    QVERIFY(program.start());
    // Site A has a reserved capacity, B no contract; B's folder is gone
    // after its sync. C has no month files.
    kwtest::ProgramDir a, b, c;
    kw::demo::DemoOptions options;
    options.devices = {0};
    options.lastDay = {2026, 2, 20};
    options.months = 2;
    a.writeDemoArchive(options);
    options.seed = 7;
    b.writeDemoArchive(options);
    a.write(QStringLiteral("KWATRIX-SMLOUVA.INI"),
            "[Zarizeni 0]\nCinnyBlok = 1\n[Zarizeni 0 Smlouva 2026-01-01]\nRocniRK = 200\n");
    std::vector<kw::SiteMonth> core;
    {
        const auto db = kw::OpenStore(url);
        kw::SyncArchive(*db, a.path(), "A");
        kw::SyncArchive(*db, b.path(), "B");
        kw::SyncArchive(*db, c.path(), "C");
        core = kw::SitesYear(*db, 2026, std::nullopt);
    }
    QVERIFY(QDir(b.qpath()).removeRecursively());
    std::string reason;
    QVERIFY(kw::RememberStoreUrl(program.app->ProgramPath, url, &reason));

    // The store remembered for the folder is read as the window opens.
    kw::Application& app = *program.app;
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("Lokality1"))->trigger();
    kw::SitesWindow* window = app.sitesWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    kwtest::findChild<QSpinBox>(window, QStringLiteral("SpinRok"))->setValue(2026);
    auto* table = kwtest::findChild<QTableWidget>(window, QStringLiteral("TableLokality"));
    auto* figure = kwtest::findChild<QComboBox>(window, QStringLiteral("ComboBoxUdaj"));
    QCOMPARE(core.size(), std::size_t(24));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 12);

    // Each figure, cell by cell, is the core's figure of that site and month.
    const struct {
        const char* name;
        bool capacity; // shown only with a capacity
        double (*of)(const kw::SiteMonth&);
    } figures[] = {
        {"Maximum", false, [](const kw::SiteMonth& m) { return m.month.maximum; }},
        {"Nad rezervovanou kapacitou", true,
         [](const kw::SiteMonth& m) { return double(m.month.overCapacity); }},
        {"Energie", false, [](const kw::SiteMonth& m) { return m.month.energy; }},
    };
    int overA = 0;
    for (const auto& f : figures) {
        figure->setCurrentIndex(figure->findText(QString::fromUtf8(f.name)));
        emit figure->activated(figure->currentIndex());
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 12; ++col) {
                const kw::SiteMonth& m = core[std::size_t(row * 12 + col)];
                const QString text = table->item(row, col)->text();
                const bool shown = m.month.count > 0 && (!f.capacity || m.capacity);
                const QString where = QStringLiteral("%1 %2/%3").arg(f.name).arg(row).arg(col);
                QVERIFY2(text.isEmpty() == !shown, qPrintable(where + ": " + text));
                if (shown)
                    QVERIFY2(std::abs(QString(text).replace(',', '.').toDouble() - f.of(m)) < 0.006,
                             qPrintable(where + ": " + text));
                if (shown && f.capacity)
                    overA += int(f.of(m));
                QVERIFY(table->item(2, col)->text().isEmpty());
            }
    }
    QVERIFY(overA > 0);

    // A mistyped store is said, not made empty.
    auto* store = kwtest::findChild<QLineEdit>(window, QStringLiteral("EditUloziste"));
    store->setText(QString::fromStdString(url) + QStringLiteral(".x"));
    kwtest::findChild<QPushButton>(window, QStringLiteral("ButtonNacist"))->click();
    QCOMPARE(table->rowCount(), 0);
    QVERIFY(!QFile::exists(QString::fromStdString(kw::SqliteStorePath(url)) + ".x"));
    store->setText(QString::fromStdString(url));
    kwtest::findChild<QPushButton>(window, QStringLiteral("ButtonNacist"))->click();

    // A double click opens a site's archive in the program, only when its
    // folder is there.
    const struct {
        int row;
        std::string folder;
        bool opens;
    } clicks[] = {{1, b.path(), false}, {0, a.path(), true}};
    // A folder without an archive opened anyway would ask for another.
    app.setFolderChooser([](const QString&) { return std::string(); });
    for (const auto& c : clicks) {
        const std::string before = app.ProgramPath;
        QSignalSpy opened(window, &kw::SitesWindow::archiveRequested);
        kwtest::BoxAnswerer ok;
        const QPoint at = table->visualItemRect(table->item(c.row, 3)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.count(), int(c.opens));
        QCOMPARE(app.ProgramPath, c.opens ? c.folder : before);
        QCOMPARE(ok.seen(), !c.opens);
        if (!c.opens)
            QVERIFY(ok.first().text.contains(QString::fromStdString(c.folder)));
    }
}

void YearOverviewTest::syncIntoStore()
{
    const QString home = IsolateStores();
    kwtest::clearSettings();
    kwtest::Program program;
    kw::demo::DemoOptions options;
    options.devices = {0, 3};
    options.lastDay = {2026, 3, 20};
    options.months = 3;
    program.dir.writeDemoArchive(options);
    QVERIFY(program.start());
    kw::Application& app = *program.app;
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("SynchronizovatDoUloziste1"))
        ->trigger();
    kw::SyncWindow* window = app.syncWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* store = kwtest::findChild<QLineEdit>(window, QStringLiteral("EditUloziste"));
    auto* password = kwtest::findChild<QLineEdit>(window, QStringLiteral("EditHeslo"));
    auto* progress = kwtest::findChild<QProgressBar>(window, QStringLiteral("ProgressSync"));
    auto* result = kwtest::findChild<QPlainTextEdit>(window, QStringLiteral("TextVysledek"));
    auto* sync = kwtest::findChild<QPushButton>(window, QStringLiteral("ButtonSynchronizovat"));
    auto* cancel = kwtest::findChild<QPushButton>(window, QStringLiteral("ButtonZrusit"));
    QCOMPARE(store->text().toStdString(), kw::DefaultStoreUrl());
    QCOMPARE(kwtest::findChild<QLineEdit>(window, QStringLiteral("EditLokalita"))->text(),
             QString::fromStdString(kw::DefaultSiteName(app.ProgramPath)));

    enum class Stop { None, Cancel, Close };
    const std::string good = "sqlite:" + home.toStdString() + "/sync.sqlite";
    const struct {
        std::string url;
        Stop stop;
        int files;         // in the store after a whole sync; -1: the sync fails
        std::string shown; // in the result
    } cases[] = {
        {"postgresql://kw:tajne1@127.0.0.1:1/kw", Stop::None, -1, "127.0.0.1"},
        {"sqlite:" + home.toStdString() + "/cancel.sqlite", Stop::Cancel, 0, "přerušena"},
        {"sqlite:" + home.toStdString() + "/close.sqlite", Stop::Close, 0, "přerušena"},
        {good, Stop::None, 6, "načteno 6"},
    };
    for (const auto& c : cases) {
        const QString name = QString::fromStdString(c.url);
        store->setText(name);
        password->setText(QStringLiteral("tajne2"));
        kwtest::BoxAnswerer ok;
        sync->click();
        QVERIFY(window->running());
        if (c.stop == Stop::Cancel)
            cancel->click();
        if (c.stop == Stop::Close) {
            // The window waits for the sync to stop.
            window->close();
            QVERIFY(window->isVisible());
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window->running(), 20000);
        QCOMPARE(window->isVisible(), c.stop != Stop::Close);
        QVERIFY2(result->toPlainText().contains(QString::fromStdString(c.shown)),
                 qPrintable(name + ": " + result->toPlainText()));
        // A password is never shown, nor a store remembered that failed.
        QCOMPARE(ok.seen(), c.files < 0);
        QVERIFY(!(ok.first().text + result->toPlainText()).contains(QStringLiteral("tajne")));
        QCOMPARE(kw::RememberedStoreUrl(app.ProgramPath) == kw::UrlWithoutPassword(c.url),
                 c.files >= 0);
        if (c.files < 0)
            continue;
        QCOMPARE(progress->value() == progress->maximum(), c.stop == Stop::None);
        const auto db = kw::OpenStore(c.url);
        // Stopped between two month files: what was read stays.
        const int files = std::stoi(db->Query("SELECT count(*) FROM kw_files").at(0).at(0).text);
        QVERIFY2(c.stop == Stop::None ? files == c.files : files < 6, qPrintable(name));
        if (c.stop == Stop::Close)
            app.mainWindow()
                ->findChild<QAction*>(QStringLiteral("SynchronizovatDoUloziste1"))
                ->trigger();
    }
    // Opened again, the window offers the store that the folder synced into,
    // and the password is gone.
    window->close();
    kwtest::findChild<QAction>(app.mainWindow(), QStringLiteral("SynchronizovatDoUloziste1"))
        ->trigger();
    QCOMPARE(store->text().toStdString(), good);
    QVERIFY(password->text().isEmpty());
    // Another folder opened meanwhile is the one the window syncs.
    kwtest::ProgramDir other;
    other.writeDemoArchive(options);
    app.openAnotherArchive(other.path());
    QCOMPARE(kwtest::findChild<QLabel>(window, QStringLiteral("LabelSlozka"))->text(),
             other.qpath());
}

QTEST_MAIN(YearOverviewTest)
#include "year_overview_test.moc"
