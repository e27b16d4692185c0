// One of the three translation units of a build that runs three or more compilers at once: the
// derive's options, model, plans and impls.
#include "derive/borrowing_impl.cpp"
#include "derive/copy_impl.cpp"
#include "derive/field_plan.cpp"
#include "derive/impls.cpp"
#include "derive/lib.cpp"
#include "derive/model.cpp"
#include "derive/options.cpp"
