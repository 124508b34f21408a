// Entry points of execution, calls and variables.
VQ_ENTRY(py_run_simple_string, 1)
VQ_ENTRY(py_run_string_single_input, 1)
VQ_ENTRY(vq_run_statements, 1)
VQ_ENTRY(Test_py_get_py_obj, 1)
VQ_ENTRY(Test_python_call, 3)
VQ_ENTRY(Test_Py_call_N, 3)
