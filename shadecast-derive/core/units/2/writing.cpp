// One of the two translation units of a build that runs two compilers at once: the derive but for
// its messages, name map and table of impl rules, the variant structure, the bridge, and the
// tokens layer's wire form.
#include "bridge/all.cpp"
#include "derive/borrowing_impl.cpp"
#include "derive/copy_impl.cpp"
#include "derive/field_plan.cpp"
#include "derive/impls.cpp"
#include "derive/lib.cpp"
#include "derive/model.cpp"
#include "derive/options.cpp"
#include "derive/predicates.cpp"
#include "derive/renaming.cpp"
#include "derive/visitor.cpp"
#include "structure/all.cpp"
#include "tokens/wire.cpp"
