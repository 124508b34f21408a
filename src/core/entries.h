// Entry points of the boundary's internal checks: VQ_ENTRY(name, number of arguments).
// Test entries: in the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
VQ_ENTRY(vq_internal_checks, 0)
#endif
