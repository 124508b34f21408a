// Entry points of core: VQ_ENTRY(name, number of arguments).
VQ_ENTRY(vq_call_number, 0)
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(vq_internal_checks, 0)
#endif
