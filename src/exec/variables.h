// Assigning to Python variables, attributes and dictionary items.
#pragma once

#include "../binding/py_types.h"

extern "C" {
// Assigns `value` (borrowed) to the item or attribute `key` of the object
// `target` names ("__main__": the globals of __main__).  0 or -1.
int py_set_py(const char* target, const char* key, PyObject* value);
}
