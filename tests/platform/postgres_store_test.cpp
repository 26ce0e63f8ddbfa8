// The server store's pure parts: statements as the server takes them, and passwords kept out of
// every description. The store itself is tested against a real server (tests/e2e/server_test.cpp).
#include "platform/postgres_store.h"
#include "platform/server_store_plugin.h"

#include <gtest/gtest.h>

namespace keyin {
namespace {

TEST(ServerStatement, PlaceholdersAndFormatOutsideQuotesOnly) {
  struct Case {
    const char* name;
    const char* sql;
    const char* server;
    std::size_t placeholders;
  };
  const Case cases[] = {
      {"placeholders in order", "INSERT INTO t(a,b)VALUES(?,?)", "INSERT INTO t(a,b)VALUES($1,$2)",
       2},
      {"Format in any case becomes the store's function",
       "SELECT * FROM t WHERE id=? AND Format(TestDay,'yyyy/MM/dd')=? order by TestDay desc",
       "SELECT * FROM t WHERE id=$1 AND keyin_format(TestDay,'yyyy/MM/dd')=$2 order by TestDay "
       "desc",
       2},
      {"FORMAT with a blank before its parenthesis", "SELECT FORMAT (x, 'H:m:s')",
       "SELECT keyin_format (x, 'H:m:s')", 0},
      {"a question mark or Format( inside a text is data",
       "SELECT 'what? Format(x)', 'it''s ?' WHERE a = ?",
       "SELECT 'what? Format(x)', 'it''s ?' WHERE a = $1", 1},
      {"quoted names and comments are kept", "SELECT \"a?\" -- why?\nFROM t /* ? */ WHERE b=?",
       "SELECT \"a?\" -- why?\nFROM t /* ? */ WHERE b=$1", 1},
      {"other names holding format stay", "SELECT reformat(x), format_x(y), format FROM t",
       "SELECT reformat(x), format_x(y), format FROM t", 0},
      {"dollar-quoted bodies are kept", "CREATE FUNCTION f() AS $body$ SELECT '?' ? $body$",
       "CREATE FUNCTION f() AS $body$ SELECT '?' ? $body$", 0},
      {"an unclosed text ends the statement", "SELECT 'open ?", "SELECT 'open ?", 0},
  };
  for (const Case& c : cases) {
    std::size_t placeholders = 99;
    EXPECT_EQ(ServerStatement(c.sql, placeholders), c.server) << c.name;
    EXPECT_EQ(placeholders, c.placeholders) << c.name;
  }
}

TEST(WithoutPasswords, EveryFormOfPasswordIsHidden) {
  struct Case {
    const char* name;
    const char* url;
    const char* secret;
  };
  const Case cases[] = {
      {"URI user info", "postgresql://keyin:Se%2Fcret7@db.example:5432/keyin", "Se/cret7"},
      {"URI user info as written", "postgresql://keyin:Se%2Fcret7@db.example/keyin", "Se%2Fcret7"},
      {"URI query parameter", "postgres://db.example/keyin?user=a&password=Qw3rty&sslmode=require",
       "Qw3rty"},
      {"key=value", "host=db.example dbname=keyin password=Hunter22 user=keyin", "Hunter22"},
      {"key = 'quoted value'", "host=db password = 'it\\'s secret' dbname=keyin", "it's secret"},
      {"unparsable string still hidden", "host=db password=Zebra99 broken", "Zebra99"},
  };
  for (const Case& c : cases) {
    const std::string message =
        std::string("cannot connect with ") + c.secret + " (" + c.secret + ")";
    const std::string shown = WithoutPasswords(message, c.url);
    EXPECT_EQ(shown.find(c.secret), std::string::npos) << c.name << ": " << shown;
    EXPECT_NE(shown.find("cannot connect with ********"), std::string::npos) << c.name;
  }
  EXPECT_EQ(WithoutPasswords("no password here", "host=db dbname=keyin"), "no password here");
}

TEST(DescribeServer, NamesDatabaseHostAndPortButNoCredentials) {
  EXPECT_EQ(DescribeServer("postgresql://keyin:Secret1@db.example:6543/centre"),
            "database centre on db.example:6543");
  EXPECT_EQ(DescribeServer("host=10.0.0.5 dbname=centre password=Secret1"),
            "database centre on 10.0.0.5");
  EXPECT_EQ(DescribeServer("centre"), "database centre on the local server");
}

// The module a run loads only when it needs the server: found beside the executable, the same
// functions behind its table.
TEST(ServerStorePlugin, LoadsFromBesideTheExecutable) {
  const ServerStorePlugin& plugin = LoadServerStorePlugin();
  EXPECT_EQ(plugin.describe("postgresql://keyin:Secret1@db.example:6543/centre"),
            "database centre on db.example:6543");
  EXPECT_THROW(plugin.open("postgresql://keyin@127.0.0.1:1/centre?connect_timeout=2"),
               StoreUnavailable);
}

}  // namespace
}  // namespace keyin
