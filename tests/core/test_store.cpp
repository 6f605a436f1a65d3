// The store of many sites, each case on SQLite and on the PostgreSQL server
// that scripts/test.sh starts (its URL in KWATRIX_TEST_PG; without it the
// PostgreSQL cases skip, which CI does not allow).

#include "ArchiveFixture.h"
#include "TempDir.h"

#include "analysis/QuietListing.h"
#include "analysis/YearOverview.h"
#include "calendar/DayDivision.h"
#include "store/StoreDb.h"
#include "store/StoreRead.h"
#include "store/Sync.h"
#include "tools/DemoArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string PgBase()
{
    const char* url = std::getenv("KWATRIX_TEST_PG");
    return url ? url : "";
}

// A store of the test's own: an SQLite file, or a schema on the server.
class TestStore {
public:
    explicit TestStore(const std::string& kind)
    {
        static std::atomic<int> count{0};
        if (kind == "sqlite") {
            m_url = "sqlite:" + m_dir.path() + "store.sqlite";
            return;
        }
        m_schema = "kwt_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        kw::OpenStore(PgBase())->Exec("CREATE SCHEMA " + m_schema);
        m_url = PgBase() + "&options=-csearch_path%3D" + m_schema;
    }
    ~TestStore()
    {
        if (!m_schema.empty())
            kw::OpenStore(PgBase())->Exec("DROP SCHEMA " + m_schema + " CASCADE");
    }
    const std::string& url() const { return m_url; }
    std::unique_ptr<kw::StoreDb> open() const { return kw::OpenStore(m_url); }

private:
    kwtest::TempDir m_dir;
    std::string m_url, m_schema;
};

// Every row the store holds of its sites, without the numbers the store
// gives them: equal for two stores that hold the same.
std::string Contents(kw::StoreDb& db)
{
    std::string all;
    for (const char* sql :
         {"SELECT s.name, c.device, c.block_name, r.start, r.local_stamp, r.stored, r.shown, "
          "r.quality, f.path FROM kw_readings r JOIN kw_channels c ON c.id = r.channel_id JOIN "
          "kw_sites s ON s.id = c.site_id JOIN kw_files f ON f.id = r.file_id ORDER BY 1, 2, 3, "
          "4",
          "SELECT c.device, c.block_name, d.day, d.state, d.result, d.present, d.expected, f.path "
          "FROM kw_channel_days d JOIN kw_channels c ON c.id = d.channel_id JOIN kw_files f ON "
          "f.id = d.file_id ORDER BY 1, 2, 3",
          "SELECT path, size, checksum, CASE WHEN missing THEN 1 ELSE 0 END FROM kw_files ORDER "
          "BY 1"}) {
        std::size_t rows = 0;
        for (const auto& row : db.Query(sql)) {
            for (const kw::StoreField& f : row)
                all += (f.null ? "NULL" : f.text) + '|';
            all += '\n';
            ++rows;
        }
        all += "rows " + std::to_string(rows) + "\n";
    }
    return all;
}

// Two stores' contents equal; else the first line that differs (a diff of
// the whole would take gigabytes).
void ExpectSameContents(kw::StoreDb& a, kw::StoreDb& b)
{
    const std::string x = Contents(a), y = Contents(b);
    if (x == y)
        return;
    std::size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at])
        ++at;
    const std::size_t line = x.rfind('\n', at) == std::string::npos ? 0 : x.rfind('\n', at) + 1;
    ADD_FAILURE() << "the stores differ at\n"
                  << x.substr(line, x.find('\n', at) - line) << "\n"
                  << y.substr(line, y.find('\n', at) - line)
                  << "\nrows: " << std::count(x.begin(), x.end(), '\n') << " and "
                  << std::count(y.begin(), y.end(), '\n');
}

// The year overview of every block and year of the folder's devices, from
// the folder and from the store.
void ExpectOverviewsEqual(const std::string& dir, kw::StoreDb& db, const std::string& site,
                          const std::set<std::string>& except = {})
{
    const kw::StoreSite s = kw::FindStoreSite(db, site, dir);
    const std::vector<kw::StoreChannel> channels = kw::StoreChannels(db, s.id);
    ASSERT_FALSE(channels.empty());
    for (const kw::StoreChannel& c : channels) {
        kw::ListingSettings settings;
        kw::QuietListing quiet(dir, c.device, settings, 0);
        for (int year = 2022; year <= 2024; ++year) {
            kw::YearOverviewFacts facts;
            facts.device = c.device;
            facts.block = c.block.number;
            facts.year = year;
            facts.unit = c.block.unit;
            facts.capacity = 100;
            const auto archive =
                kw::SummariseYear(kw::ListYear(quiet, year, c.block.number), facts);
            const auto store = kw::SummariseYear(kw::StoreYear(db, c, year), facts);
            const auto a = nlohmann::json::parse(kw::YearOverviewJson(archive));
            auto s = nlohmann::json::parse(kw::YearOverviewJson(store));
            for (std::size_t m = 0; m < 12; ++m)
                if (except.count(a["months"][m]["month"]))
                    s["months"][m] = a["months"][m];
            EXPECT_EQ(s, a) << c.device << " " << c.block.name << " " << year;
        }
    }
}

class StoreTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        if (GetParam() == "postgresql" && PgBase().empty())
            GTEST_SKIP() << "KWATRIX_TEST_PG names no PostgreSQL server";
        // The remembered stores of the command line go into the test's folder.
        ::setenv("XDG_CONFIG_HOME", m_config.path().c_str(), 1);
    }
    kwtest::TempDir m_config;
};

// The store holds what the folder lists, on every kind of demo archive.
TEST_P(StoreTest, YearOverviewEqualsTheArchivesOwn)
{
    const struct Case {
        const char* name;
        std::function<void(const std::string& dir)> mutate;
        // Months whose values the store cannot all hold, with the files
        // that say so.
        std::set<std::string> lost = {};
    } cases[] = {
        {"two devices, a gap, older descriptions", nullptr},
        {"damaged header",
         [](const std::string& dir) {
             std::fstream f(dir + "EL_24_02.DAT", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(1);
             f.put('X');
         }},
        {"block not found after a switch",
         [](const std::string& dir) {
             kwtest::SetKey(dir + "D0L_11_2.INI", "ACTIVE", "POPIS=Elektrina - hlavni elektromer");
         }},
        // A controller set to summer time whose stamps never skipped the
        // spring hour: 02:15 .. 03:00 are the instants of 01:15 .. 02:00.
        {"summer time",
         [](const std::string& dir) {
             std::ofstream(dir + "KWATRIX.INI") << "[Archiv]\r\nLetniCas=1\r\n";
         },
         {"2024-03", "EL_24_03.DAT", "E3_24_03.DAT"}},
        {"day from 06:00",
         [](const std::string& dir) {
             kw::DayDivision division;
             ASSERT_EQ(division.LoadDayDivision(dir), 0);
             division.SetDayStartOffset(6 * 3600);
             ASSERT_EQ(division.SaveDayDivision(dir), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kwtest::TempDir dir;
        kw::demo::DemoOptions options;
        options.devices = {0, 3};
        options.lastDay = {2024, 11, 5};
        options.months = 14;
        std::string error;
        ASSERT_TRUE(kw::demo::WriteDemoArchive(dir.path(), options, &error)) << error;
        if (c.mutate)
            c.mutate(dir.path());
        TestStore store(GetParam());
        const auto db = store.open();
        const kw::SyncResult r = kw::SyncArchive(*db, dir.path(), "site");
        EXPECT_EQ(r.read, r.files);
        std::set<std::string> named;
        for (const std::string& f : r.failures)
            named.insert(f.substr(0, f.find(':')));
        named.insert(c.lost.begin(), c.lost.end());
        EXPECT_EQ(named.size(), c.lost.size()) << ::testing::PrintToString(r.failures);
        ExpectOverviewsEqual(dir.path(), *db, "site", c.lost);
    }
}

// A second sync reads nothing; a file written over is read again and
// replaces its rows; the same bytes touched are not; a file gone keeps its
// history, marked.
TEST_P(StoreTest, FollowsTheFolder)
{
    kwtest::TempDir dir;
    kwtest::DemoArchiveInto(dir.path());
    TestStore store(GetParam());
    const auto db = store.open();
    ASSERT_EQ(kw::SyncArchive(*db, dir.path(), "site").read, 4);
    const struct Step {
        const char* name;
        std::function<void()> change;
        int read, unchanged, missing;
    } steps[] = {
        {"nothing", [] {}, 0, 4, 0},
        {"written over in place",
         [&] {
             fs::copy_file(dir.path() + "EL_24_01.DAT", dir.path() + "EL_24_02.DAT",
                           fs::copy_options::overwrite_existing);
         },
         1, 3, 0},
        {"touched",
         [&] {
             fs::last_write_time(dir.path() + "EL_24_03.DAT", fs::file_time_type::clock::now());
         },
         0, 4, 0},
        {"removed", [&] { fs::remove(dir.path() + "EL_24_01.DAT"); }, 0, 3, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.change();
        const kw::SyncResult r = kw::SyncArchive(*db, dir.path(), "site");
        EXPECT_EQ(r.read, s.read);
        EXPECT_EQ(r.unchanged, s.unchanged);
        EXPECT_EQ(r.missing, s.missing);
        if (s.missing == 0)
            ExpectOverviewsEqual(dir.path(), *db, "site");
    }
    // January's history stays, its file marked as gone.
    const auto channels = kw::StoreChannels(*db, kw::FindStoreSite(*db, "site", "").id);
    const auto year = kw::StoreYear(*db, *kw::ChooseChannel(channels, 0, 1), 2024);
    EXPECT_TRUE(year[0].hasFile);
    EXPECT_EQ(year[0].series.values.size(), 2976u);
    EXPECT_EQ(db->Query("SELECT path FROM kw_files WHERE missing")[0][0].text, "EL_24_01.DAT");
}

struct Child {
    pid_t pid = -1;
    FILE* err = nullptr;
};

// kwatrix-report with `args`, its standard error readable line by line.
Child Spawn(const std::vector<std::string>& args, const std::function<void()>& inChild = {})
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        if (inChild)
            inChild();
        std::vector<char*> argv{const_cast<char*>(KWATRIX_REPORT_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KWATRIX_REPORT_PROGRAM, argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    c.err = ::fdopen(fds[0], "r");
    return c;
}

int Wait(Child& c)
{
    int status = 0;
    ::waitpid(c.pid, &status, 0);
    std::fclose(c.err);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Killed as it starts every tenth month file and run again, until a run
// ends on its own: the store then holds exactly what a clean sync writes.
TEST_P(StoreTest, KilledAtEveryTenthFileAndResumedEqualsACleanSync)
{
    kwtest::TempDir dir;
    kw::demo::DemoOptions options;
    options.devices = {0, 3};
    options.lastDay = {2024, 9, 30};
    options.months = 20;
    std::string error;
    ASSERT_TRUE(kw::demo::WriteDemoArchive(dir.path(), options, &error)) << error;
    TestStore clean(GetParam()), resumed(GetParam());
    kw::SyncArchive(*clean.open(), dir.path(), "site");

    int kills = 0;
    for (int run = 1; run < 10; ++run) {
        Child c = Spawn({"--dir", dir.path(), "--sync", "--store", resumed.url(), "--site", "site",
                         "--progress"});
        char line[4096];
        bool killed = false;
        while (std::fgets(line, sizeof line, c.err)) {
            int file = 0;
            if (std::sscanf(line, "sync %d/", &file) == 1 && file == 10 * run) {
                // A little later each time: in the middle of a file's
                // transaction, of its commit, or between two files.
                ::usleep(static_cast<useconds_t>(400 * run));
                ::kill(c.pid, SIGKILL);
                killed = true;
                break;
            }
        }
        const int status = Wait(c);
        if (!killed) {
            EXPECT_EQ(status, 0);
            break;
        }
        EXPECT_EQ(status, 128 + SIGKILL);
        ++kills;
    }
    EXPECT_EQ(kills, 4); // 40 month files
    ExpectSameContents(*resumed.open(), *clean.open());
}

// Two syncs of one folder at once write every row once.
TEST_P(StoreTest, TwoSyncsAtOnceNeverDuplicateARow)
{
    kwtest::TempDir dir;
    kwtest::DemoArchiveInto(dir.path());
    TestStore clean(GetParam()), both(GetParam());
    kw::SyncArchive(*clean.open(), dir.path(), "site");
    std::vector<std::thread> syncs;
    std::vector<kw::SyncResult> results(2);
    for (int i = 0; i < 2; ++i)
        syncs.emplace_back(
            [&, i] { results[i] = kw::SyncArchive(*both.open(), dir.path(), "site"); });
    for (std::thread& t : syncs)
        t.join();
    EXPECT_EQ(results[0].files, 4);
    ExpectSameContents(*both.open(), *clean.open());
}

// The sites side by side: the site with a contract has its capacity.
TEST_P(StoreTest, SitesSideBySide)
{
    kwtest::TempDir dir;
    kwtest::DemoArchiveInto(dir.path());
    TestStore store(GetParam());
    const auto db = store.open();
    kw::SyncArchive(*db, dir.path(), "Závod A");
    std::ofstream(dir.path() + "KWATRIX-SMLOUVA.INI")
        << "[Zarizeni 0]\r\nCinnyBlok=1\r\n[Zarizeni 0 Smlouva 2024-01-01]\r\nRocniRK=200\r\n";
    kw::SyncArchive(*db, dir.path(), "Závod B");
    const std::vector<kw::SiteMonth> rows = kw::SitesYear(*db, 2024, std::nullopt);
    ASSERT_EQ(rows.size(), 24u);
    kw::ListingSettings settings;
    kw::QuietListing quiet(dir.path(), 0, settings, 0);
    const auto months = kw::ListYear(quiet, 2024, 1);
    for (const kw::SiteMonth& r : rows) {
        SCOPED_TRACE(r.site + " " + std::to_string(r.month.month));
        EXPECT_EQ(r.capacity.has_value(), r.site == "Závod B");
        const auto m = kw::SummariseMonth(2024, months[r.month.month - 1], r.capacity);
        EXPECT_EQ(r.month.maximumTime, m.maximumTime);
        EXPECT_EQ(r.month.overCapacity, m.overCapacity);
    }
    EXPECT_GT(rows[12].month.overCapacity, 0);
    EXPECT_NE(kw::SitesYearText(rows, 2024).find("Závod B"), std::string::npos);
}

// What a store that cannot be written says: its name without a password,
// and nothing of the sync left in it.
TEST_P(StoreTest, StoresThatRefuse)
{
    kwtest::TempDir dir;
    kwtest::DemoArchiveInto(dir.path());
    const bool pg = GetParam() == "postgresql";
    const std::string pgDir = pg ? PgBase().substr(PgBase().find("host=") + 5,
                                                   PgBase().find('&') - PgBase().find("host=") - 5)
                                 : std::string();
    kwtest::TempDir files;
    std::ofstream(files.path() + "junk.sqlite") << std::string(8192, 'x');
    TestStore newer(GetParam());
    {
        const auto db = newer.open();
        kw::EnsureStoreSchema(*db);
        db->Exec("INSERT INTO kw_schema (version) VALUES (99)");
    }
    const struct Case {
        const char* name;
        bool postgres;
        std::string url, says;
    } cases[] = {
        {"newer schema", pg, newer.url(), "novější schéma (verze 99)"},
        {"no server there", true, "postgresql:///kwatrix?host=" + files.path() + "none",
         "připojit"},
        {"refused login", true,
         "postgresql://kw_secret:Wrong-Secret-7@/kwatrix_secret?host=" + pgDir, "kw_secret"},
        {"a folder", false, "sqlite:" + files.path(), "není obyčejný soubor"},
        {"no database", false, "sqlite:" + files.path() + "junk.sqlite", "není databáze"},
    };
    for (const Case& c : cases) {
        if (c.postgres != pg)
            continue;
        SCOPED_TRACE(c.name);
        try {
            kw::SyncArchive(*kw::OpenStore(c.url), dir.path(), "site");
            ADD_FAILURE() << "no error";
        } catch (const kw::StoreError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.find("Úložiště „" + kw::RedactedStoreUrl(c.url) + "“"), 0u) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_EQ(what.find("Wrong-Secret"), std::string::npos) << what;
        }
    }
    EXPECT_EQ(newer.open()->Query("SELECT count(*) FROM kw_sites")[0][0].text, "0");
    EXPECT_EQ(fs::file_size(files.path() + "junk.sqlite"), 8192u);
    // A reader of a mistyped store gets an error, not a new empty store.
    const std::string typo = "sqlite:" + files.path() + "typo.sqlite";
    EXPECT_THROW(kw::StoreSites(*kw::OpenStore(typo, {}, false)), kw::StoreError);
    EXPECT_FALSE(fs::exists(files.path() + "typo.sqlite"));
}

// A disk that fills: the command fails, the store keeps whole month files
// only, and the next sync ends as a clean one.
// (SQLite: the server's disk is not the test's to fill.)
TEST(SqliteStore, FullDiskFailsAndTheNextSyncCompletes)
{
    kwtest::TempDir dir, config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    kwtest::DemoArchiveInto(dir.path());
    TestStore clean("sqlite"), full("sqlite");
    kw::SyncArchive(*clean.open(), dir.path(), "site");
    Child c = Spawn({"--dir", dir.path(), "--sync", "--store", full.url(), "--site", "site"}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{300 * 1024, 300 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    std::string said;
    char line[4096];
    while (std::fgets(line, sizeof line, c.err))
        said += line;
    EXPECT_EQ(Wait(c), 1) << said;
    EXPECT_NE(said.find("Úložiště „" + full.url() + "“"), std::string::npos) << said;
    kw::SyncArchive(*full.open(), dir.path(), "site");
    ExpectSameContents(*full.open(), *clean.open());
}

// The password of a URL is never shown, neither in messages nor in `ps`.
TEST_P(StoreTest, PasswordNeverShown)
{
    const struct {
        std::string url, redacted, without;
    } urls[] = {
        {"postgresql://kw:S3cret@db.example/energy?sslmode=require",
         "postgresql://kw:***@db.example/energy?sslmode=require",
         "postgresql://kw@db.example/energy?sslmode=require"},
        {"postgres:///energy?host=/run/pg&password=S3cret&user=kw",
         "postgres:///energy?host=/run/pg&password=***&user=kw",
         "postgres:///energy?host=/run/pg&user=kw"},
        {"host=db dbname=energy password='S3 cret' user=kw",
         "host=db dbname=energy password=*** user=kw", "host=db dbname=energy user=kw"},
        {"sqlite:/home/kw/kwatrix.sqlite", "sqlite:/home/kw/kwatrix.sqlite",
         "sqlite:/home/kw/kwatrix.sqlite"},
        // What the fuzzer found: text stuck to a quote, empty parameters.
        {"host=db password='S3 c'ret user=kw", "host=db password=*** user=kw", "host=db user=kw"},
        {"postgres:///e?&password=S3cret&", "postgres:///e?&password=***&", "postgres:///e?&"},
    };
    for (const auto& u : urls) {
        EXPECT_EQ(kw::RedactedStoreUrl(u.url), u.redacted);
        EXPECT_EQ(kw::UrlWithoutPassword(u.url), u.without);
        EXPECT_EQ(kw::MaskedStoreUrl(u.url).size(), u.url.size());
        EXPECT_EQ(kw::MaskedStoreUrl(u.url).find("S3"), std::string::npos);
    }
    if (GetParam() != "postgresql")
        return;
    // The real server, logged in with the password in the URL.
    std::ifstream secretFile(PgBase().substr(PgBase().find("host=") + 5,
                                             PgBase().find('&') - PgBase().find("host=") - 5) +
                             "/secret");
    std::string secret;
    secretFile >> secret;
    ASSERT_FALSE(secret.empty());
    const std::string host =
        PgBase().substr(PgBase().find("host="), PgBase().find('&') - PgBase().find("host="));
    const std::string url = "postgresql://kw_secret:" + secret + "@/kwatrix_secret?" + host;
    kwtest::TempDir dir;
    kwtest::DemoArchiveInto(dir.path());
    Child c = Spawn({"--dir", dir.path(), "--sync", "--store", url, "--progress"});
    std::string said;
    char line[4096];
    bool looked = false;
    while (std::fgets(line, sizeof line, c.err)) {
        said += line;
        if (!looked) {
            ::kill(c.pid, SIGSTOP);
            std::ifstream cmdline("/proc/" + std::to_string(c.pid) + "/cmdline");
            const std::string args((std::istreambuf_iterator<char>(cmdline)),
                                   std::istreambuf_iterator<char>());
            EXPECT_NE(args.find("kw_secret:"), std::string::npos);
            EXPECT_EQ(args.find(secret), std::string::npos);
            ::kill(c.pid, SIGCONT);
            looked = true;
        }
    }
    EXPECT_EQ(Wait(c), 0) << said;
    EXPECT_TRUE(looked);
    EXPECT_EQ(said.find(secret), std::string::npos) << said;
    std::ifstream remembered(kw::StoreUrlsFile());
    const std::string kept((std::istreambuf_iterator<char>(remembered)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(kept.find("kw_secret@"), std::string::npos) << kept;
    EXPECT_EQ(kept.find(secret), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, testing::Values("sqlite", "postgresql"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

} // namespace
