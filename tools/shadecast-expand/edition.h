// Which edition a source file is read as: the one its package's Cargo.toml gives, as cargo
// would compile the file.
//
// The package is the one whose Cargo.toml is nearest above the file. Its `edition`, or with
// `edition.workspace = true` the `[workspace.package]` edition of its workspace (the manifest
// that `package.workspace` names, else the nearest one above holding a `[workspace]` table), or
// 2015 when it names none, as cargo reads a package without `edition`. When the nearest
// Cargo.toml holds no `[package]` (a workspace's own manifest), or there is none, the file is
// no package's and is read as 2021.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tokens/keywords.h"

namespace shadecast::expand {

// What a Cargo.toml says about editions. Values are as written: a string's contents, else the
// value's text (`edition = 2021`, which cargo refuses, reads as `2021` unquoted).
struct Manifest {
  bool package = false;    // it has a `[package]` table
  bool workspace = false;  // it has a `[workspace]` table
  std::optional<std::string> edition;  // `package.edition`
  bool edition_from_workspace = false;  // `edition.workspace = true` in `[package]`
  std::optional<std::string> workspace_path;     // `package.workspace`
  std::optional<std::string> workspace_edition;  // `workspace.package.edition`
};

// Reads the keys above from a manifest's text: tables, dotted and quoted keys, inline tables,
// comments; values that span lines (arrays, multi-line strings) are passed over.
Manifest read_manifest(std::string_view text);

// The edition a file is read as, and where it came from, as a phrase that follows the year:
// "from examples/Cargo.toml", "the default: no Cargo.toml above the file".
struct EditionChoice {
  tokens::Edition edition;
  std::string origin;
};

// The edition of `input` (a path, or `-` for standard input), found from its Cargo.toml; or
// the message why the manifest cannot give one (it cannot be read, names an edition this tool
// does not know, or inherits one its workspace does not state). Paths in the origin are
// relative to the current directory when `input` is.
struct EditionLookup {
  std::optional<EditionChoice> choice;
  std::string error;
};
EditionLookup edition_of(const std::string& input);

// The edition `--edition` gave, else edition_of(input).
EditionLookup choose_edition(std::optional<tokens::Edition> given, const std::string& input);

// The year of an edition: "2021".
std::string_view edition_year(tokens::Edition edition);

// The first line of the tool's readable output: `// Edition 2021, from `Cargo.toml``.
std::string edition_header(const EditionChoice& choice);

}  // namespace shadecast::expand
