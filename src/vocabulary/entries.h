// Entry points of vocabulary: VQ_ENTRY(name, number of arguments).
