// Entry points of the boundary's internal checks.
VQ_ENTRY(vq_internal_checks, 0)
