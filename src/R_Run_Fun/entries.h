// Entry points of R_Run_Fun: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(r_eval_sexp_string, 1)
VQ_ENTRY(Test_R_eval_1_arg, 2)
VQ_ENTRY(Test_permute_array_to_numpy, 1)
VQ_ENTRY(r_call_function, 2)
VQ_ENTRY(r_to_py_preprocessing, 1)
VQ_ENTRY(Test_r_to_py_data_frame, 1)
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_r_service, 2)
VQ_ENTRY(Test_Vantorq_sprintf, 2)
VQ_ENTRY(Test_py_to_r_postprocessing, 2)
VQ_ENTRY(Test_r_functions_alive, 0)
#endif
