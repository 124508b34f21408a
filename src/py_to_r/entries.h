// Entry points of py_to_r: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(test_get_container_type, 1)
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_py_to_r, 3)
VQ_ENTRY(Test_py_to_r__, 3)
VQ_ENTRY(Test_py_converter, 3)
// The sharing of numpy memory with R: the switch, and what a vector reads.
VQ_ENTRY(vq_set_zero_copy, 1)
VQ_ENTRY(vq_shared_state, 1)
VQ_ENTRY(vq_shared_arrays_alive, 0)
VQ_ENTRY(vq_shared_bytes, 0)
VQ_ENTRY(vq_user_method_lookups, 0)
#endif
