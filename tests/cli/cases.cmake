# Tests of shadecast-expand and the item finder, included from the top-level CMakeLists.txt.

if(GTest_FOUND)
  add_executable(cli_unit_tests
    ${CMAKE_CURRENT_LIST_DIR}/item_finder_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/derive_input_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/edition_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/explain_test.cpp)
  target_link_libraries(cli_unit_tests PRIVATE shadecast_items shadecast_expand_parts GTest::gtest
                        GTest::gtest_main)
  gtest_discover_tests(cli_unit_tests DISCOVERY_TIMEOUT 60)
endif()

# shadecast_expand_case(NAME ARGS <args...> CODE <status> [STDIN file] [PATH_ENV path]
#                       [STDOUT file] [STDERR file] [STDOUT_HAS texts...] [STDERR_HAS texts...]
#                       [RUSTFMT_CHECK rustfmt])
# Runs the tool in fixtures/ and checks what run_case.cmake describes. Files are named relative
# to this folder.
set(_sc_cli ${CMAKE_CURRENT_LIST_DIR})
function(shadecast_expand_case name)
  cmake_parse_arguments(PARSE_ARGV 1 C "" "CODE;STDIN;PATH_ENV;STDOUT;STDERR;RUSTFMT_CHECK"
                        "ARGS;STDOUT_HAS;STDERR_HAS")
  list(JOIN C_ARGS "|" args)
  set(defines -DEXE=$<TARGET_FILE:shadecast-expand> "-DARGS=${args}" -DWORKDIR=${_sc_cli}/fixtures
              -DCODE=${C_CODE})
  foreach(file IN ITEMS STDIN STDOUT STDERR)
    if(DEFINED C_${file})
      list(APPEND defines -D${file}=${_sc_cli}/${C_${file}})
    endif()
  endforeach()
  foreach(value IN ITEMS PATH_ENV RUSTFMT_CHECK)
    if(DEFINED C_${value})
      list(APPEND defines "-D${value}=${C_${value}}")
    endif()
  endforeach()
  foreach(texts IN ITEMS STDOUT_HAS STDERR_HAS)
    if(DEFINED C_${texts})
      list(JOIN C_${texts} "|" joined)
      list(APPEND defines "-D${texts}=${joined}")
    endif()
  endforeach()
  add_test(NAME cli.${name} COMMAND ${CMAKE_COMMAND} ${defines} -P ${_sc_cli}/run_case.cmake)
endfunction()

# Canonical token text, compared exactly.
shadecast_expand_case(tokens_struct ARGS --tokens struct.rs CODE 0
                      STDOUT expected/struct.tokens STDERR expected/empty)
shadecast_expand_case(tokens_enum ARGS --tokens enum.rs CODE 0
                      STDOUT expected/enum.tokens STDERR expected/empty)
shadecast_expand_case(tokens_stdin ARGS --tokens - STDIN fixtures/struct.rs CODE 0
                      STDOUT expected/struct.tokens STDERR expected/empty)

# Items in nested inline modules and function bodies, not in macros; each after its header.
# Without rustfmt on the PATH the expansions are canonical text.
shadecast_expand_case(modules_without_rustfmt ARGS modules.rs PATH_ENV /nonexistent CODE 0
                      STDOUT expected/modules.txt STDERR expected/modules.err)
# A rustfmt that fails: the same text, and a note for each item.
shadecast_expand_case(modules_rustfmt_fails ARGS modules.rs
                      PATH_ENV ${_sc_cli}/failing-rustfmt:/usr/bin:/bin CODE 0
                      STDOUT expected/modules.txt
                      STDERR_HAS "modules.rs:2: note: rustfmt could not format the expansion of `Top`"
                                 "modules.rs:35: note: rustfmt could not format the expansion of `Top2`"
                                 "this rustfmt formats nothing")
find_program(SHADECAST_RUSTFMT rustfmt)
if(SHADECAST_RUSTFMT)
  # Through the real rustfmt: readable Rust that rustfmt parses and leaves as it is.
  shadecast_expand_case(modules_rustfmt ARGS modules.rs CODE 0 STDERR expected/modules.err
                        STDOUT_HAS "// ShadeCast for outer::inner::Deep (line 9)\n#[automatically_derived]\nimpl<'sc, 'sc_inner>"
                                   "impl<'sc> shadecast::ShadeCast<'sc, Top2> for Top2 {"
                        RUSTFMT_CHECK ${SHADECAST_RUSTFMT})
endif()

# Choosing items.
shadecast_expand_case(item_by_module_path ARGS --tokens --item inner::Deep modules.rs CODE 0
                      STDOUT expected/item_deep.tokens STDERR expected/empty)
shadecast_expand_case(item_unknown ARGS --item ner::Deep modules.rs CODE 2
                      STDOUT expected/empty STDERR expected/item_unknown.err)
shadecast_expand_case(item_not_derived ARGS --item NotDerived modules.rs CODE 2
                      STDERR_HAS "no item `NotDerived` that derives ShadeCast (--all expands it)")
shadecast_expand_case(all ARGS --all --tokens modules.rs CODE 0
                      STDOUT expected/all.tokens STDERR expected/empty)

# The rules behind each expansion.
shadecast_expand_case(explain ARGS --explain enum.rs CODE 0 STDERR expected/empty
                      STDOUT_HAS "// enum.rs:5: Token\nToken: borrowing_impl\n"
                                 "  field Pair::left: T, converted: names_type_parameter\n"
                                 "  where SCParamCT: shadecast::ShadeCast<'sc_inner, T>: way_back\n")
shadecast_expand_case(explain_or_tokens ARGS --explain --tokens enum.rs CODE 2 STDOUT expected/empty
                      STDERR_HAS "--tokens and --explain print different things: give one")

# Failures.
shadecast_expand_case(union_aborts ARGS --tokens union.rs CODE 1
                      STDOUT expected/union.tokens STDERR expected/union.err)
shadecast_expand_case(does_not_lex ARGS bad_lex.rs CODE 2
                      STDOUT expected/empty STDERR expected/bad_lex.err)
shadecast_expand_case(stdin_does_not_lex ARGS - STDIN fixtures/bad_lex.rs CODE 2
                      STDOUT expected/empty STDERR expected/stdin_bad_lex.err)
shadecast_expand_case(not_a_derive_input ARGS --tokens not_derive_input.rs CODE 0
                      STDOUT expected/not_derive_input.tokens STDERR expected/not_derive_input.err)
# An input that cannot be read: the system's reason.
shadecast_expand_case(missing_file ARGS missing.rs CODE 2 STDOUT expected/empty
                      STDERR_HAS "shadecast-expand: cannot read `missing.rs`: No such file or directory\n")
shadecast_expand_case(directory_input ARGS . CODE 2 STDOUT expected/empty
                      STDERR_HAS "shadecast-expand: cannot read `.`: Is a directory\n")
shadecast_expand_case(unknown_option ARGS --frobnicate struct.rs CODE 2 STDOUT expected/empty
                      STDERR_HAS "unknown option `--frobnicate`" "usage: shadecast-expand")
shadecast_expand_case(no_input ARGS --tokens CODE 2 STDOUT expected/empty
                      STDERR_HAS "no input" "usage: shadecast-expand")

# Editions: 2015 reads the words later editions reserved as names and `kind#value` as three
# tokens; the default, 2021, refuses that prefix, as the compiler does.
shadecast_expand_case(edition_2015 ARGS --edition 2015 --tokens edition2015.rs CODE 0
                      STDOUT expected/edition2015.tokens STDERR expected/empty)
shadecast_expand_case(edition_2015_in_2021 ARGS --edition=2021 edition2015.rs CODE 2
                      STDOUT expected/empty STDERR expected/edition2015_in_2021.err)
shadecast_expand_case(edition_unknown ARGS --edition 2019 struct.rs CODE 2 STDOUT expected/empty
                      STDERR_HAS "--edition needs 2015, 2018, 2021 or 2024 (got `2019`)"
                                 "usage: shadecast-expand")

# Without --edition, the edition of the package whose Cargo.toml is nearest above the file, named
# in the output's first line. Each package holds the same file: `async` as a field name, which
# only 2015 reads as a name, and `#"a"#`, which only 2024 refuses.
shadecast_expand_case(edition_of_package ARGS editions/old/src/lib.rs PATH_ENV /nonexistent CODE 0
                      STDERR expected/empty
                      STDOUT_HAS "// Edition 2015, from `editions/old/Cargo.toml`\n\n// ShadeCast for Words (line 9)\n# [ automatically_derived ] impl")
shadecast_expand_case(edition_cargo_default ARGS editions/unnamed/src/lib.rs PATH_ENV /nonexistent
                      CODE 0 STDERR expected/empty
                      STDOUT_HAS "// Edition 2015, cargo's default for `editions/unnamed/Cargo.toml`, which names no edition\n")
# `edition = { workspace = true }` takes the workspace's; a dependency's `edition` key is not
# the package's. The lexer's message says which edition refused the file.
shadecast_expand_case(edition_of_workspace ARGS editions/new/member/src/lib.rs CODE 2
                      STDOUT expected/empty STDERR expected/edition_of_workspace.err)
# --edition wins over the manifest, either way.
shadecast_expand_case(edition_option_wins ARGS --edition 2015 editions/new/member/src/lib.rs
                      PATH_ENV /nonexistent CODE 0 STDERR expected/empty
                      STDOUT_HAS "// Edition 2015, from --edition\n\n// ShadeCast for Words (line 9)\n")
shadecast_expand_case(edition_option_wins_over_2015 ARGS --edition 2024 editions/old/src/lib.rs
                      CODE 2 STDOUT expected/empty STDERR expected/edition_option_2024.err)
shadecast_expand_case(edition_not_known ARGS editions/future/src/lib.rs CODE 2 STDOUT expected/empty
                      STDERR_HAS "shadecast-expand: `editions/future/Cargo.toml` names edition `2027`, which shadecast-expand does not read; --edition 2015, 2018, 2021 or 2024 reads the file as one of those\n")

# Help and version.
shadecast_expand_case(help ARGS --help CODE 0 STDERR expected/empty
                      STDOUT_HAS "usage: shadecast-expand" "--tokens" "--all" "--item NAME"
                                 "--edition YEAR" "Cargo.toml is nearest above the file"
                                 "Identifiers are read as Unicode ")
shadecast_expand_case(version ARGS --version CODE 0 STDERR expected/empty
                      STDOUT_HAS "shadecast-expand ${SHADECAST_VERSION}\n")
