// Blocks and statements: `let`, expression statements and where they end, items kept as tokens
// (consumed exactly), macro statements, the errors, round trips.
#include <gtest/gtest.h>

#include <string>

#include "syntax/parse.h"
#include "syntax/tree_dump.h"
#include "table_rows.h"
#include "tokens/canonical.h"
#include "tokens/lexer.h"

namespace shadecast::syntax {
namespace {

using testing::dump;
using testing::position_text;

using testing::Case;

// Parses `source` as the content of a block and dumps its statements, one after the other
// (inner attributes first), or gives "error L:C: message".
std::string statements(std::string_view source, bool collapse_expressions = false) {
  // The source is lexed without braces around it, so error columns count in the row's own text: in
  // `a b` the second name is reported at 1:3.
  tokens::Lexed lexed = tokens::lex(source);
  // The separate prefix keeps a lexer failure from being mistaken for a parser error that a row
  // expects.
  if (lexed.error) return "lex error: " + lexed.error->message;
  tokens::TokenStream block;
  // The braces turn the content into a block expression for parse_expr. Bare tokens would have to
  // form a single expression, and `x; y` would not.
  block.push_back(tokens::TokenTree::group(tokens::Delimiter::Brace, lexed.tokens));
  Parsed parsed = parse_expr(block);
  if (parsed.error) {
    return "error " + position_text(lexed.source_map, parsed.error->span) + ": " +
           parsed.error->message;
  }
  // Each successful parse also proves its round trip, spans included, so the rows of kStatements
  // need no second test for that. A mismatch returns a text that matches no expected dump.
  if (!tokens::same_tokens(to_tokens(parsed.node), block, /*compare_spans=*/true)) {
    return "printed tokens differ";
  }
  // Goes by the last child at each level because parts such as `unsafe` or a label come before the
  // Block. The reference points into `parsed`, which must outlive the loop below.
  const Node& content = parsed.node.children.back().children.back();  // ExprBlock > Block > {}
  std::string out;
  for (const Node& stmt : content.children) {
    // Adds the separator only between statements, so an empty block gives the empty string that
    // the first row expects.
    if (!out.empty()) out += ' ';
    out += dump(stmt, collapse_expressions);
  }
  return out;
}

// The rows fix where one statement ends and the next begins. `if a {} - 1` is two statements, the
// second a unary minus, while `async {} - 1` is one subtraction. A `;` is kept inside the
// statement it ends: `while x {};` is a single StmtExpr, whereas `;;` has nothing to end and gives
// two StmtEmpty nodes. Macro calls follow the same split: `m! {} - 1` ends at the brace, but
// `m!(x).f() + 1;` goes on as an expression.
const Case kStatements[] = {
    {"", ""},
    {";;", "(StmtEmpty ;) (StmtEmpty ;)"},
    {"#![allow(x)] 1",
     "(Attribute # ! ([] (AttributeMeta (Path (PathSegment allow)) ( x )))) (StmtExpr (ExprLit "
     "1))"},
    // `let`: type, initializer, `else`, attributes.
    {"let x;", "(StmtLet let (PatIdent x) ;)"},
    {"let p: T = e;",
     "(StmtLet let (PatIdent p) : (TypePath (Path (PathSegment T))) = (ExprPath (Path "
     "(PathSegment e))) ;)"},
    {"let Some(x) = y else { return };",
     "(StmtLet let (PatTupleStruct (Path (PathSegment Some)) (() (PatIdent x))) = (ExprPath "
     "(Path (PathSegment y))) else (Block ({} (StmtExpr (ExprReturn return)))) ;)"},
    {"#[a] let _ = if c { 1 } else { 2 };",
     "(StmtLet (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) let (PatWild _) = "
     "(ExprIf if (ExprPath (Path (PathSegment c))) (Block ({} (StmtExpr (ExprLit 1)))) else "
     "(Block ({} (StmtExpr (ExprLit 2))))) ;)"},
    // Expression statements: `;`, the trailing expression, block-like ones without `;`.
    {"x; y",
     "(StmtExpr (ExprPath (Path (PathSegment x))) ;) (StmtExpr (ExprPath (Path "
     "(PathSegment y))))"},
    {"if a {} - 1",
     "(StmtExpr (ExprIf if (ExprPath (Path (PathSegment a))) (Block ({})))) (StmtExpr "
     "(ExprUnary - (ExprLit 1)))"},
    {"loop {} match x {} {} (1)",
     "(StmtExpr (ExprLoop loop (Block ({})))) (StmtExpr (ExprMatch match (ExprPath (Path "
     "(PathSegment x))) ({}))) (StmtExpr (ExprBlock (Block ({})))) (StmtExpr (ExprParen (() "
     "(ExprLit 1))))"},
    {"unsafe {} const {} 'a: {} *p",
     "(StmtExpr (ExprBlock unsafe (Block ({})))) (StmtExpr "
     "(ExprBlock const (Block ({})))) (StmtExpr (ExprBlock "
     "(Label (Lifetime ' a) :) (Block ({})))) (StmtExpr "
     "(ExprUnary * (ExprPath (Path (PathSegment p)))))"},
    {"while x {};",
     "(StmtExpr (ExprWhile while (ExprPath (Path (PathSegment x))) (Block ({}))) ;)"},
    // After `.` or `?` a block-like expression goes on; an `async` block is not block-like.
    {"match x {}.len() + 1",
     "(StmtExpr (ExprBinary (ExprMethodCall (ExprMatch match (ExprPath (Path (PathSegment x))) "
     "({})) . len (())) + (ExprLit 1)))"},
    {"async {} - 1", "(StmtExpr (ExprBinary (ExprBlock async (Block ({}))) - (ExprLit 1)))"},
    {"#[a] x = 1;",
     "(StmtExpr (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) "
     "(ExprAssign (ExprPath (Path (PathSegment x))) = (ExprLit 1)) ;)"},
    // Macro statements, and macro calls that start an expression.
    {"m!(x); m![y]; m! {z} n!()",
     "(StmtMacro (MacroCall (Path (PathSegment m)) ! ( x )) ;) (StmtMacro (MacroCall (Path "
     "(PathSegment m)) ! [ y ]) ;) (StmtMacro (MacroCall (Path (PathSegment m)) ! { z })) "
     "(StmtMacro (MacroCall (Path (PathSegment n)) ! ( )))"},
    {"m! {} - 1",
     "(StmtMacro (MacroCall (Path (PathSegment m)) ! { })) (StmtExpr (ExprUnary - "
     "(ExprLit 1)))"},
    {"m!(x).f() + 1;",
     "(StmtExpr (ExprBinary (ExprMethodCall (ExprMacro (MacroCall (Path (PathSegment m)) ! ( x "
     "))) . f (())) + (ExprLit 1)) ;)"},
    {"m! {}?;", "(StmtExpr (ExprTry (ExprMacro (MacroCall (Path (PathSegment m)) ! { })) ?) ;)"},
    {"#[a] std::m!();",
     "(StmtMacro (Attribute # ([] (AttributeMeta (Path (PathSegment a))))) "
     "(MacroCall (Path (PathSegment std) : : (PathSegment m)) ! ( )) ;)"},
    // Weak keywords as plain names.
    {"union.x; auto; default",
     "(StmtExpr (ExprField (ExprPath (Path (PathSegment union))) . x) "
     ";) (StmtExpr (ExprPath (Path (PathSegment auto))) ;) (StmtExpr "
     "(ExprPath (Path (PathSegment default))))"},
};

class ParseBlockStatements : public ::testing::TestWithParam<Case> {};

// Because statements() returns errors as text too, a row that stops parsing shows its message and
// position in the comparison.
TEST_P(ParseBlockStatements, Dumps) {
  EXPECT_EQ(statements(GetParam().source), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(, ParseBlockStatements, ::testing::ValuesIn(kStatements),
                         tables::RowName());

// A substituted `$e:expr` is one expression, and block-like when what it holds is.
TEST(ParseBlock, InvisibleGroups) {
  // E holds `if a {}`, so the group must end a statement without a `;`, or the `1` after it would
  // be an error.
  tokens::TokenStream tokens = testing::substitute_invisible("{ E 1 }", {{"E", "if a {}"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_expr, tokens, /*collapse_expressions=*/true),
            "`{ if a { } 1 }`");
  // The collapsed dump prints the whole block as plain tokens, which hides where statements
  // divide. Parsing again and counting shows that the group and the `1` are two statements.
  Parsed parsed = parse_expr(tokens);
  // Stops here on an error, since the next line calls back() on children that a failed parse need
  // not have.
  ASSERT_FALSE(parsed.error);
  EXPECT_EQ(parsed.node.children.back().children.back().children.size(), 2u);
  // `a + b` is not block-like, so this one is written with a `;`. The ExprGroup around the sum
  // shows that the substituted tokens stay one operand.
  tokens = testing::substitute_invisible("{ E; x }", {{"E", "a + b"}});
  EXPECT_EQ(testing::parse_tokens_dump(parse_expr, tokens),
            "(ExprBlock (Block ({} (StmtExpr (ExprGroup (<> (ExprBinary (ExprPath (Path "
            "(PathSegment a))) + (ExprPath (Path (PathSegment b)))))) ;) (StmtExpr (ExprPath "
            "(Path (PathSegment x)))))))");
}

// Items are kept as their tokens; each must end exactly where it ends, which the statement
// after it (`1`) shows.
TEST(ParseBlock, ItemsEndExactly) {
  // Many rows put braces or semicolons where the item does not end: `S<{ 3 }>` in a return type,
  // `[u8; N]` in a where clause, `= { 1 }` before the final `;`. An item cut at the first brace of
  // `fn f() -> S<{ 3 }> { } 1` would lose its body. The second column is the item alone, without
  // the `1`.
  const Case cases[] = {
      {"fn f() -> S<{ 3 }> { } 1", "fn f ( ) -> S < { 3 } > { }"},
      {"fn f() -> impl Fn() -> u8 { g } 1", "fn f ( ) -> impl Fn ( ) -> u8 { g }"},
      {"fn f<const N: usize = { 3 }>() where [u8; N]: Tr<{ N }> {} 1",
       "fn f < const N : usize = { 3 } > ( ) where [ u8 ; N ] : Tr < { N } > { }"},
      {"fn f(); 1", "fn f ( ) ;"},
      {"pub(crate) const unsafe extern \"C\" fn f() {} 1",
       "pub ( crate ) const unsafe extern \"C\" fn f ( ) { }"},
      {"async fn f() {} 1", "async fn f ( ) { }"},
      {"const X: u8 = { 1 }; 1", "const X : u8 = { 1 } ;"},
      {"const _: () = (); 1", "const _ : ( ) = ( ) ;"},
      {"static mut X: [u8; 2] = [1, 2]; 1", "static mut X : [ u8 ; 2 ] = [ 1 , 2 ] ;"},
      {"struct S(u8); 1", "struct S ( u8 ) ;"},
      {"struct S; 1", "struct S ;"},
      {"struct S<T = Vec<u8>>(T) where T: X; 1", "struct S < T = Vec < u8 >> ( T ) where T : X ;"},
      {"struct S<T> where T: Tr<A = u8> { t: T } 1",
       "struct S < T > where T : Tr < A = u8 > { t : T }"},
      {"enum E { A = { 1 }, B } 1", "enum E { A = { 1 } , B }"},
      {"union U { a: u8 } 1", "union U { a : u8 }"},
      {"impl<T> Tr for S<T> where T: X { } 1", "impl < T > Tr for S < T > where T : X { }"},
      {"unsafe impl Send for S {} 1", "unsafe impl Send for S { }"},
      {"trait Tr: A<B> { fn f(); } 1", "trait Tr : A < B > { fn f ( ) ; }"},
      {"auto trait Tr {} 1", "auto trait Tr { }"},
      {"type T<'a> = &'a u8; 1", "type T < 'a > = & 'a u8 ;"},
      {"use a::{b, c as d}; 1", "use a :: { b , c as d } ;"},
      {"mod m; 1", "mod m ;"},
      {"mod m { fn f() {} } 1", "mod m { fn f ( ) { } }"},
      {"extern crate a as b; 1", "extern crate a as b ;"},
      {"extern \"C\" { fn g(); } 1", "extern \"C\" { fn g ( ) ; }"},
      {"macro_rules! m { () => {} } 1", "macro_rules ! m { ( ) => { } }"},
      {"macro_rules! m ( () => {} ); 1", "macro_rules ! m ( ( ) => { } ) ;"},
      {"#[inline] #[cfg(x)] pub fn f() {} 1", "# [ inline ] # [ cfg ( x ) ] pub fn f ( ) { }"},
  };
  for (const Case& c : cases) {
    tokens::Lexed lexed = tokens::lex(c.source);
    tokens::TokenStream block;
    block.push_back(tokens::TokenTree::group(tokens::Delimiter::Brace, lexed.tokens));
    Parsed parsed = parse_expr(block);
    // The streamed message is evaluated only when the assertion fails, so the error is
    // dereferenced only when there is one.
    ASSERT_FALSE(parsed.error) << c.source << ": " << parsed.error->message;
    const Node& content = parsed.node.children.back().children.back();
    // An item that ran on would swallow the `1` and leave one statement; one that stopped early
    // would leave extra tokens to parse. The lines below index both children, so a wrong count has
    // to end the test here.
    ASSERT_EQ(content.children.size(), 2u) << c.source;
    EXPECT_TRUE(content.children[0].is(NodeKind::StmtItem)) << c.source;
    // Canonical text separates tokens with spaces but keeps joined punctuation such as `>>` and
    // `::` together, so the expected column is spelled that way.
    EXPECT_EQ(tokens::to_canonical_text(to_tokens(content.children[0])), c.expected) << c.source;
    // Also shows that a closing `;` went to the item: in `struct S; 1` it must not turn up as a
    // StmtEmpty before the `1`.
    EXPECT_EQ(dump(content.children[1]), "(StmtExpr (ExprLit 1))") << c.source;
  }
}

// Block content inside the expressions that hold one: array lengths, const arguments.
TEST(ParseBlock, BlocksInsideTypes) {
  // Collapsing prints the length as its tokens in backquotes. The semicolons within the braces
  // belong to the block, and only the one after `u8` separates the element type from the length.
  EXPECT_EQ(testing::parse_dump(parse_type, "[u8; { let n = N * 2; n }]", true),
            "(TypeArray ([] (TypePath (Path (PathSegment u8))) ; `{ let n = N * 2 ; n }`))");
  // Items inside a const argument are kept as tokens as well, so `struct A;` and the braces in
  // `const B` must print back unchanged before the closing `>`.
  EXPECT_EQ(testing::round_trip_problem(parse_type, "S<{ struct A; const B: u8 = { 1 }; B }>"), "");
}

// The rows run through statements(), so running out of tokens reads `end of group` here, not `end
// of input`. Otherwise the position is that of the offending token: in `let Some(x) = y else
// return;` it is column 22, where the block should have opened.
TEST(ParseBlock, FailuresNameWhatWasExpectedAndWhere) {
  const Case cases[] = {
      {"a b", "error 1:3: expected `;` or `}`, found identifier `b`"},
      {"let x = 1", "error 0:0: expected `;`, found end of group"},
      {"let = 1;", "error 1:5: expected pattern, found `=`"},
      {"let x: = 1;", "error 1:8: expected type, found `=`"},
      {"let Some(x) = y else return;", "error 1:22: expected `{`, found keyword `return`"},
      {"struct S",
       "error 0:0: expected `;` or a body `{ ... }` at the end of the item, found end "
       "of group"},
      {"use a::b", "error 0:0: expected `;` at the end of the item, found end of group"},
      {"#[a]", "error 0:0: expected expression, found end of group"},
      {"m!(x) y", "error 1:7: expected `;` or `}`, found identifier `y`"},
  };
  for (const Case& c : cases) {
    // A failure at the end of the block reports the block, which here the lexer did not make.
    EXPECT_EQ(statements(c.source), c.expected) << c.source;
  }
}

TEST(ParseBlock, RoundTripKeepsTokensSpansAndSpacing) {
  // Optional spaces are left out so that neighbouring punctuation touches. In `Vec<u8>=vec![]` the
  // `>` must close the generic arguments and the `=` start the initializer, and the two must still
  // print back as written. In `m!{}m!();;if` the first call ends at its brace, the second at its
  // `;`, and the next `;` stands alone.
  const char* sources[] = {
      "{let(a,b)=(1,2);a+b}",
      "{#![a]#[b]let x:Vec<u8>=vec![];x}",
      "{fn f()->u8{1}struct S<T=u8>(T);f()}",
      "{m!{}m!();;if a{}else{}}",
      "{'a:loop{break 'a}}",
  };
  for (const char* source : sources) {
    // These sources carry their own braces, so the lexer makes the outer group and its spans are
    // checked too, unlike the blocks wrapped by hand above.
    EXPECT_EQ(testing::round_trip_problem(parse_expr, source), "") << source;
  }
}

// A block's content came back as an unprintable holder unless it held exactly one statement,
// and printed as one empty identifier.
TEST(ParseBlock, ContentPrintsBackWhateverTheStatementCount) {
  // None of these holds exactly one statement: they have zero, two, three after an inner
  // attribute, and three of which two are items.
  for (std::string source : {"", "a; b", "#![x] let a = 1; f(a); a", "struct S; fn f() {} 1"}) {
    tokens::Lexed lexed = tokens::lex(source);
    ASSERT_FALSE(lexed.error) << source;
    // Takes the bare tokens between the braces, so no group is built around them first.
    Parsed parsed = parse_block_content(lexed.tokens);
    ASSERT_FALSE(parsed.error) << source << ": " << parsed.error->message;
    // The root has to be a Block even for the empty source, so callers get the same kind of node
    // whatever the content.
    EXPECT_TRUE(parsed.node.is(NodeKind::Block)) << source;
    // The input had no braces, so the printed Block must not add any. The last argument asks for
    // equal spans as well, and the streamed text shows what was printed when the two differ.
    EXPECT_TRUE(tokens::same_tokens(to_tokens(parsed.node), lexed.tokens, true))
        << source << " printed as: " << tokens::to_canonical_text(to_tokens(parsed.node));
  }
}

}  // namespace
}  // namespace shadecast::syntax
