// What the expansion tool reads from a Cargo.toml to choose the edition. The files and the
// search upwards are tested through the tool itself (cases.cmake); these are the TOML forms
// a manifest may state them in.
#include "edition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace shadecast::expand {
namespace {

struct Case {
  const char* toml;
  bool package;
  bool workspace;
  std::optional<std::string> edition;
  bool edition_from_workspace;
  std::optional<std::string> workspace_path;
  std::optional<std::string> workspace_edition;
};

TEST(Manifest, ReadsTheEditionKeysInEveryFormCargoTakes) {
  using std::nullopt;
  const Case cases[] = {
      {"[package]\nname = \"a\"\nedition = \"2024\"\n", true, false, "2024", false, nullopt,
       nullopt},
      // Literal strings, comments, blanks, a table header with blanks inside.
      {"# top\n[ package ] # here\n  edition\t=\t'2018' # the edition\n", true, false, "2018",
       false, nullopt, nullopt},
      // Dotted and quoted keys, at the top level and inside the table.
      {"package.edition = \"2021\"\n", true, false, "2021", false, nullopt, nullopt},
      {"[package]\n\"edition\" = \"2015\"\n", true, false, "2015", false, nullopt, nullopt},
      // Inheriting, as a dotted key and as an inline table; the workspace by path.
      {"[package]\nedition.workspace = true\nworkspace = \"../..\"\n", true, false, nullopt,
       true, "../..", nullopt},
      {"[package]\nedition = { workspace = true }\n", true, false, nullopt, true, nullopt,
       nullopt},
      {"[package]\nedition = { workspace = false }\n", true, false, nullopt, false, nullopt,
       nullopt},
      // A workspace's own manifest, with and without a package of its own.
      {"[workspace]\nmembers = [\n  \"a\", # edition = \"2015\"\n  \"b\",\n]\n"
       "[workspace.package]\nedition = \"2024\"\n",
       false, true, nullopt, false, nullopt, "2024"},
      {"[package]\nname = \"root\"\n[workspace.package]\nedition = \"2021\"\n", true, true,
       nullopt, false, nullopt, "2021"},
      // `edition` keys of other tables are not the package's.
      {"[package]\nname = \"a\"\n[dependencies]\nb = { path = \"b\", edition = \"2015\" }\n"
       "[lib]\nedition = \"2018\"\n[[bin]]\nname = \"c\"\nedition = \"2018\"\n",
       true, false, nullopt, false, nullopt, nullopt},
      {"[package]\ndescription = \"\"\"\nedition = \"2015\"\n\"\"\"\nedition = \"2024\"\n", true,
       false, "2024", false, nullopt, nullopt},
      {"[package]\nmetadata = { docs = { edition = \"2015\" } }\n", true, false, nullopt, false,
       nullopt, nullopt},
      // Unquoted, which cargo refuses: read as written, so the message can show it.
      {"[package]\nedition = 2021\n", true, false, "2021", false, nullopt, nullopt},
      {"", false, false, nullopt, false, nullopt, nullopt},
  };
  for (const Case& c : cases) {
    Manifest m = read_manifest(c.toml);
    EXPECT_EQ(m.package, c.package) << c.toml;
    EXPECT_EQ(m.workspace, c.workspace) << c.toml;
    EXPECT_EQ(m.edition, c.edition) << c.toml;
    EXPECT_EQ(m.edition_from_workspace, c.edition_from_workspace) << c.toml;
    EXPECT_EQ(m.workspace_path, c.workspace_path) << c.toml;
    EXPECT_EQ(m.workspace_edition, c.workspace_edition) << c.toml;
  }
}

}  // namespace
}  // namespace shadecast::expand
