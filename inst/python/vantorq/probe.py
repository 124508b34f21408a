# Run by the R side with the chosen Python to learn what to load: the major
# version, the full path of the shared library, the executable's own path,
# its prefix, and whether numpy and pandas are installed (looked for, not
# imported, unless the argument --import is given).
import os
import sys
import sysconfig


def shared_library():
    v = sysconfig.get_config_vars()
    if str(v.get("Py_ENABLE_SHARED", "0")) != "1":
        return ""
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
                return os.path.realpath(p)
    return ""


def has_module(name, do_import):
    try:
        if do_import:
            __import__(name)
            return True
        import importlib.util
        return importlib.util.find_spec(name) is not None
    except Exception:
        return False


def main():
    do_import = "--import" in sys.argv[1:]
    print("major=%d" % sys.version_info[0])
    print("version=%s" % sys.version.split()[0])
    print("library=%s" % shared_library())
    print("executable=%s" % (sys.executable or ""))
    print("prefix=%s" % sys.prefix)
    for name in ("numpy", "pandas"):
        print("%s=%d" % (name, 1 if has_module(name, do_import) else 0))


if __name__ == "__main__":
    main()
