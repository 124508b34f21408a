# Private Makevars for the sanitizer build (tools/check-asan.sh): the
# library compiled with AddressSanitizer and UndefinedBehaviorSanitizer.
# R and Python are not instrumented; R runs with gcc's libasan preloaded.
CXX17FLAGS = -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined
LDFLAGS = -Wl,-z,relro -fsanitize=address,undefined
