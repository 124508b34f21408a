// Entry points of r_to_py: VQ_ENTRY(name, number of arguments).
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_r_to_py, 2)
VQ_ENTRY(Test_r_to_py_tuple, 2)
VQ_ENTRY(Test_r_to_py_dict, 3)
VQ_ENTRY(Test_r_to_py_list, 2)
VQ_ENTRY(Test_r_matrix_to_py_list, 2)
VQ_ENTRY(Test_r_to_py_with, 3)
VQ_ENTRY(Test_Py_Tlist, 3)
#endif
