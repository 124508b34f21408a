// Moving the items of a new list into an empty instance of a list
// subclass (the helper namespace's typed lists and vectors) without
// copying them one by one: the item array changes hands, so the items are
// neither touched nor counted again.  Building the subclass from the list
// instead (list.__init__) takes a new reference to every item and the
// list then drops its own, two passes over objects that are mostly out of
// the cache by then.
//
// The fields are read only when the running interpreter's lists have the
// layout declared in list_layout.cpp, checked on a sample list once per
// interpreter; elsewhere move_list_items() declines and callers build the
// subclass from the list.
#pragma once
#include "py_types.h"

namespace vq {

// Whether the running interpreter's lists have the layout read here.
bool list_items_movable();

// Moves every item of `from`, an exact list that nothing else holds, into
// `to`, an empty instance of a subclass of list; `from` is left empty.
// False, with nothing changed, when the layout is unknown or either object
// is not as described.
bool move_list_items(PyObject* to, PyObject* from);

}  // namespace vq
