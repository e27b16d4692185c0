#include "derive/visitor.h"

#include "syntax/derive_input.h"
#include "syntax/visit.h"

namespace shadecast::derive {

namespace {

// Looks at lifetimes and type paths only; every other node is walked through.
class TypeVisitor : public syntax::Visit {
 public:
  explicit TypeVisitor(const IdentMap& may_borrow) : may_borrow_(may_borrow) {}

  void visit_lifetime(const syntax::Node& lifetime) override {
    // Only `'static` is no borrow; `'_` and named lifetimes are.
    if (!syntax::lifetime_ident(lifetime).is_ident("static")) result.mentions_borrow = true;
    walk(lifetime);
  }

  void visit_type_path(const syntax::Node& type_path) override {
    if (const tokens::TokenTree* name = syntax::bare_identifier(type_path)) {
      if (const IdentMap::Entry* entry = may_borrow_.find(name->text)) {
        result.mentions_type_param = true;
        if (entry->value) result.mentions_borrow = true;
      }
    }
    walk(type_path);
  }

  TypeParameterUse result;

 private:
  const IdentMap& may_borrow_;
};

}  // namespace

TypeParameterUse check_type_for_parameters(const syntax::Node& type, const IdentMap& may_borrow) {
  TypeVisitor visitor(may_borrow);
  visitor.visit(type);
  return visitor.result;
}

}  // namespace shadecast::derive
