// Entry points of py_to_r: VQ_ENTRY(name, number of arguments).
