# A short R session that starts Python and shows conversions.
library(Vantorq)
vq_connect()
print(vq_info())
vq_run("import sys\nprint('Hello from Python', sys.version.split()[0])")
vq_run("for i in range(3):\n    print('line', i)")
