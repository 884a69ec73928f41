// Field values, errors, opening databases, and what is particular to the SQLite backend (the
// sample databases of the demonstration live there).
#include "quarrymink/database.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "db_test_support.h"
#include "quarrymink/sampledb.h"

namespace quarrymink {
namespace {

namespace fs = std::filesystem;

using testing::ErrorNumber;
using testing::Failure;
using testing::NameDataTable;
using testing::Num;
using testing::SqliteFile;

TEST(Value, ConvertsToTextAndWholeNumbersOrSaysWhyNot) {
    EXPECT_EQ(Value(std::int64_t{-7}).ToText(), u"-7");
    EXPECT_EQ(ErrorNumber([] { Value().ToText(); }), dberr::kInvalidUseOfNull);
    // Whole numbers (halves to even), and the errors of values that have none.
    const std::pair<Value, std::int32_t> wholes[] = {
        {u" -12 ", -12}, {2.5, 2}, {u"3.5", 4}, {std::int64_t{2147483647}, 2147483647}};
    const std::pair<Value, std::int32_t> refused[] = {{Value(), dberr::kInvalidUseOfNull},
                                                      {u"12a", dberr::kTypeMismatch},
                                                      {u"\u0661", dberr::kTypeMismatch},
                                                      {std::int64_t{2147483648}, dberr::kOverflow},
                                                      {u"99999999999999999999", dberr::kOverflow}};
    for (const auto& [value, number] : wholes) EXPECT_EQ(value.ToInt32(), number);
    for (const auto& [value, error] : refused) EXPECT_EQ(ErrorNumber([&] { value.ToInt32(); }), error);
    const DbError e(dberr::kGeneral, "no such table: Caf\xc3\xa9");
    EXPECT_EQ(e.Description(), u"no such table: Caf\u00e9");
}

TEST(OpenDatabase, ChoosesTheBackendFromTheLocation) {
    SqliteFile file;
    CreateSqlite(file.path());
    EXPECT_EQ(OpenDatabase(file.path())->Kind(), ConnectionKind::Sqlite);
    // Conninfo and URIs go to PostgreSQL; nothing listens here, and the error says so.
    for (const std::string location : {"host=/nonexistent-qm-socket-dir dbname=x",
                                       "postgresql://localhost:1/x?host=/nonexistent-qm-socket-dir"}) {
        const auto [number, message] = Failure([&] { OpenDatabase(location); });
        EXPECT_EQ(number, dberr::kGeneral);
        EXPECT_TRUE(message.starts_with("Could not connect to PostgreSQL")) << message;
    }
}

TEST(RedactPassword, LocationsAreShownWithoutTheirPassword) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"postgresql://user:secret@host:5432/db", "postgresql://user:***@host:5432/db"},
        {"postgresql://user@host/db?sslmode=disable&password=secret",
         "postgresql://user@host/db?sslmode=disable&password=***"},
        {"host=h password=secret dbname=d", "host=h password=*** dbname=d"},
        {"host=h PASSWORD = 'se cr\\'et' dbname=d", "host=h PASSWORD = *** dbname=d"},
        {"names.db", "names.db"},
        {"/data/a:b@c/names.db", "/data/a:b@c/names.db"},
    };
    for (const auto& [given, shown] : cases) EXPECT_EQ(RedactPassword(given), shown) << given;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Opening never writes: no journal-mode change, nothing created, and with Access::ReadOnly
// not even a lock file; the first read waits for a writer instead of failing at once. Only
// CreateSqlite makes a file, and never over an existing one.
TEST(OpenSqlite, OpeningDoesNotWriteAndWaitsForAWriter) {
    SqliteFile file;
    for (const Access access : {Access::ReadWrite, Access::ReadOnly}) {
        EXPECT_THROW(OpenSqlite(file.path(), access), DbError);
        EXPECT_FALSE(fs::exists(file.path()));
    }
    std::ofstream(file.path()) << "this is no database, just some text that is long enough to look at";
    EXPECT_THROW(OpenSqlite(file.path()), DbError);
    EXPECT_THROW(CreateSqlite(file.path()), DbError);
    fs::remove(file.path());
    for (auto db = CreateSqlite(file.path());
         const char16_t* sql : {u"CREATE TABLE t (x INTEGER)", u"PRAGMA journal_mode = DELETE"})
        db->Execute(sql);
    const std::string before = Bytes(file.path());
    for (const Access access : {Access::ReadWrite, Access::ReadOnly}) {
        auto db = OpenSqlite(file.path(), access);
        EXPECT_EQ(db->OpenRecordset(u"SELECT COUNT(*) AS n FROM t")->Field(u"n").ToInt32(), 0);
        EXPECT_FALSE(fs::exists(file.path() + "-wal"));
    }
    EXPECT_EQ(Bytes(file.path()), before);
    EXPECT_THROW(OpenSqlite(file.path(), Access::ReadOnly)->Execute(u"INSERT INTO t VALUES (1)"), DbError);

    auto writer = OpenSqlite(file.path());
    writer->Execute(u"BEGIN EXCLUSIVE");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        writer->Execute(u"COMMIT");
    });
    EXPECT_NO_THROW(OpenSqlite(file.path(), Access::ReadOnly));
    release.join();
}

// A failure to read the rows of an updatable set is reported as itself, not as a set
// that cannot change rows.
TEST(SqliteDatabase, DamagedFileIsReportedAsDamaged) {
    SqliteFile file;
    for (auto db = CreateSqlite(file.path());
         const char16_t* sql :
         {u"PRAGMA journal_mode = DELETE", u"CREATE TABLE t (x TEXT)",
          u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
          u"INSERT INTO t SELECT printf('%0100d', i) FROM n"})
        db->Execute(sql);
    std::fstream(file.path(), std::ios::binary | std::ios::in | std::ios::out).seekp(4096 * 3 + 100)
        << std::string(2000, '\xA5');
    const std::string message =
        Failure([&] { OpenSqlite(file.path())->OpenRecordset(u"SELECT x FROM t", {true}); }).second;
    EXPECT_NE(message.find("malformed"), std::string::npos) << message;
}

TEST(BuildNameDatabase, NeverLosesAnExistingDatabase) {
    SqliteFile file;
    EXPECT_EQ(BuildNameDatabase("|Smith|Jones", file.path()), 2u);
    NameDatabaseOptions tidy;
    tidy.tidyList = true;
    EXPECT_THROW(BuildNameDatabase("|Smyth", file.path(), tidy), std::runtime_error);  // exists
    tidy.replace = true;
    for (const std::string_view empty : {"", "\r\n\n", "|\n|"})
        EXPECT_THROW(BuildNameDatabase(empty, file.path(), tidy), std::runtime_error) << empty;
    auto kept = OpenSqlite(file.path())->OpenRecordset(u"SELECT Name FROM NameData ORDER BY Ident");
    EXPECT_EQ(testing::RestOfColumn(*kept, u"Name"), u"Smith Jones ");
    // One entry a line without "|"; line breaks around entries go.
    auto reader = OpenSqlite(file.path());  // open while the database is replaced
    EXPECT_EQ(BuildNameDatabase("Smyth\r\nSmythe\n\n", file.path(), tidy), 2u);
    auto names = reader->OpenRecordset(u"SELECT Name FROM NameData ORDER BY Ident");
    EXPECT_EQ(testing::RestOfColumn(*names, u"Name"), u"Smyth Smythe ");
    EXPECT_EQ(BuildNameDatabase("|Smith\n|Jones\n", file.path(), tidy), 2u);
    EXPECT_FALSE(fs::exists(file.path() + ".building"));
}

// What the sample tables need beyond what both backends share: an index that orders and seeks
// without regard to case (equal texts in the order added), empty texts, and the declared sizes
// and ranges enforced. The keyword list is built by a loop of Seek and AddNew on one set.
TEST(SqliteDatabase, SampleTablesLikeTheDaoEngineMakesThem) {
    auto db = OpenSqlite(":memory:");
    db->AppendTableDef(NameDataTable());
    EXPECT_THROW(db->AppendTableDef(NameDataTable()), DbError);  // exists already
    auto set = db->OpenRecordset(u"NameData");
    set->SetIndex(u"NDXNAME");
    for (const char16_t* name : {u"Zoe", u"adam", u"Bea", u"", u"zoe"})
        testing::WriteRow(*set, u"Name", Value(name));
    EXPECT_EQ(db->Execute(u"UPDATE NameData SET Key = ''"), 5);
    std::u16string order;
    for (set->MoveFirst(); !set->Eof(); set->MoveNext())
        order += set->Field(u"Name").ToText() + u"/" + set->Field(u"Ident").ToText() + u" ";
    EXPECT_EQ(order, u"/4 adam/2 Bea/3 Zoe/1 zoe/5 ");
    set->Seek(u"=", {Value(u"ADAM")});
    EXPECT_EQ(set->Field(u"Ident").ToInt32(), 2);
    set->Seek(u"=", {Value(u"lily")});
    EXPECT_TRUE(set->NoMatch());
    EXPECT_EQ(set->Field(u"Ident").ToInt32(), 2);  // a miss leaves the row where it was
    EXPECT_THROW(set->Seek(u">", {Value(u"a")}), DbError);

    set->AddNew();
    set->SetField(u"Name", Value(std::u16string(51, u'x')));
    EXPECT_THROW(set->Update(), DbError);
    set->SetField(u"Name", Value(std::u16string(50, u'x')));
    set->Update();

    TableDef words;
    words.name = u"KeyWordList";
    words.CreateField(u"Wordstart", FieldDef::Type::Integer);
    words.CreateField(u"qmMatch", FieldDef::Type::Byte);
    db->AppendTableDef(words);
    EXPECT_THROW(db->Execute(u"INSERT INTO KeyWordList (Wordstart) VALUES (32768)"), DbError);
    EXPECT_THROW(db->Execute(u"INSERT INTO KeyWordList (qmMatch) VALUES (256)"), DbError);
    EXPECT_EQ(db->Execute(u"INSERT INTO KeyWordList (Wordstart, qmMatch) VALUES (32767, 0)"), 1);

    // Declared sizes follow a field through a new name, and a computed field has none.
    db->Execute(u"CREATE TABLE t (a TEXT(30), b NVARCHAR(12))");
    auto sizes = db->OpenRecordset(u"SELECT a, b AS renamed, a || b AS g FROM t");
    const std::pair<const char16_t*, int> declared[] = {{u"A", 30}, {u"renamed", 12}, {u"g", 0}};
    for (const auto& [field, size] : declared) EXPECT_EQ(sizes->DefinedSize(field), size);
}

}  // namespace
}  // namespace quarrymink
