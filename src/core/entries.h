// Entry points of the boundary's internal checks.
VQ_ENTRY(vq_internal_checks, 0)
VQ_ENTRY(Test_internal_check_probe, 1)
#ifdef VANTORQ_CHECKS
VQ_ENTRY(Test_traceback_format_count, 0)
#endif
