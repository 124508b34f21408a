// Entry points of R_Run_Fun: VQ_ENTRY(name, number of arguments).
