// Entry points of output capture.
VQ_ENTRY(py_import_append_logCatcher, 0)
VQ_ENTRY(py_init_redirect_stderrout, 0)
#ifdef VANTORQ_CHECKS
VQ_ENTRY(vq_thread_output_kept, 0)
#endif
