// Entry points of vocabulary: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(get_int_long_flag, 0)
VQ_ENTRY(set_int_long_flag, 1)
VQ_ENTRY(get_character_to_py_unicode_flag, 0)
VQ_ENTRY(set_character_to_py_unicode_flag, 1)
VQ_ENTRY(get_vec_to_list_flag, 0)
VQ_ENTRY(set_vec_to_list_flag, 1)
VQ_ENTRY(vq_registry_drop, 1)
VQ_ENTRY(vq_set_handle_wrapper, 1)
VQ_ENTRY(vq_session_token, 0)
VQ_ENTRY(vq_check_session, 1)
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_set_object_counter, 1)
#endif
VQ_ENTRY(r_container_type, 1)
VQ_ENTRY(r_get_type_name, 1)
VQ_ENTRY(r_get_class_name, 1)
VQ_ENTRY(get_typehint, 1)
VQ_ENTRY(set_typehint, 2)
VQ_ENTRY(Test_add_typehint, 2)
VQ_ENTRY(get_attributes, 1)
VQ_ENTRY(get_dimension, 1)
VQ_ENTRY(get_names, 1)
VQ_ENTRY(test_r_flags, 1)
VQ_ENTRY(test_r_get_py_object_location, 1)
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(vq_registry_size, 0)
VQ_ENTRY(Test_get_class_name, 1)
VQ_ENTRY(Test_get_class_name_vec, 1)
VQ_ENTRY(Test_r_type_code, 1)
VQ_ENTRY(vq_set_fast_paths, 1)
VQ_ENTRY(vq_r_buffers_alive, 0)
#endif
