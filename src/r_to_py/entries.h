// Entry points of r_to_py: VQ_ENTRY(name, number of arguments).
