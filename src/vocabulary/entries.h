// Entry points of vocabulary: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(get_int_long_flag, 0)
VQ_ENTRY(set_int_long_flag, 1)
VQ_ENTRY(get_character_to_py_unicode_flag, 0)
VQ_ENTRY(set_character_to_py_unicode_flag, 1)
VQ_ENTRY(get_vec_to_list_flag, 0)
VQ_ENTRY(set_vec_to_list_flag, 1)
VQ_ENTRY(vq_registry_size, 0)
VQ_ENTRY(vq_registry_drop, 1)
