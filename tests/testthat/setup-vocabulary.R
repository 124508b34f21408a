# Python fixtures of the vocabulary tests, defined in __main__ by
# use_py_fixture() at the start of each test.

# For test-vocabulary-calls.R.
define_py_fixture("vocabulary_calls", paste(
  "import sys",
  "voc_arg = object()",
  "def voc_ok(*a, **k): return 1",
  "def voc_fail(*a, **k): raise ValueError('voc failure')",
  "def voc_pack(*a, **k): return (a, k)",
  "voc_not_callable = {'a': 1}",
  sep = "\n"))
