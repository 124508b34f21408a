// Entry points of the interpreter binding: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(py_set_major_version, 1)
VQ_ENTRY(py_connect, 3)
VQ_ENTRY(py_get_process_addresses, 0)
VQ_ENTRY(py_set_program_name, 1)
VQ_ENTRY(py_set_home, 1)
VQ_ENTRY(py_initialize, 1)
VQ_ENTRY(py_is_connected, 0)
VQ_ENTRY(py_get_info, 0)
VQ_ENTRY(py_get_version, 0)
VQ_ENTRY(isDllVersion, 0)
VQ_ENTRY(py_close, 0)
VQ_ENTRY(py_free_dll, 0)
VQ_ENTRY(vq_register_exit, 0)
VQ_ENTRY(vq_keep_state, 1)
VQ_ENTRY(py_init_py_values, 0)
VQ_ENTRY(init_Vantorq_External_References, 3)
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_api_entries_same, 2)
VQ_ENTRY(Test_api_entry_is_set, 1)
VQ_ENTRY(Test_internal_check_probe, 1)
VQ_ENTRY(Test_traceback_format_count, 0)
#endif
