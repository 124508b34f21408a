# Run by the R side with the chosen Python to learn what to load: the major
# version, the full path of the shared library, the executable's own path.
import os
import sys
import sysconfig


def main():
    v = sysconfig.get_config_vars()
    library = ""
    if str(v.get("Py_ENABLE_SHARED", "0")) == "1":
        dirs = [v.get("LIBDIR") or "", v.get("LIBPL") or "", os.path.join(sys.base_prefix, "lib")]
        multiarch = v.get("MULTIARCH")
        if multiarch:
            dirs.append(os.path.join(sys.base_prefix, "lib", multiarch))
        for name in (v.get("INSTSONAME"), v.get("LDLIBRARY")):
            if not name or ".so" not in name:
                continue
            for d in dirs:
                p = os.path.join(d, name)
                if d and os.path.exists(p):
                    library = os.path.realpath(p)
                    break
            if library:
                break
    print("major=%d" % sys.version_info[0])
    print("version=%s" % sys.version.split()[0])
    print("library=%s" % library)
    print("executable=%s" % (sys.executable or ""))
    print("prefix=%s" % sys.prefix)


if __name__ == "__main__":
    main()
