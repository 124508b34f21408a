"""Runs every test in this folder and prints one line per test for the R
test suite: status (ok, fail, skip), a tab, the test's id, a tab, and the
message with newlines written as \\n.  Exits 0 unless discovery failed."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class LineResult(unittest.TestResult):
    def __init__(self):
        super().__init__()
        self.lines = {}
        self.order = []

    def _set(self, test, status, message=""):
        key = test.id()
        if key not in self.lines:
            self.order.append(key)
        previous = self.lines.get(key)
        if previous is not None and previous[0] == "fail":
            status, message = "fail", previous[1] + "\n" + message
        self.lines[key] = (status, message)

    def addSuccess(self, test):
        self._set(test, "ok")

    def addFailure(self, test, err):
        self._set(test, "fail", self._exc_info_to_string(err, test))

    def addError(self, test, err):
        self._set(test, "fail", self._exc_info_to_string(err, test))

    def addSkip(self, test, reason):
        self._set(test, "skip", reason)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._set(test, "fail", "%s\n%s" % (
                subtest.id(), self._exc_info_to_string(err, subtest)))

    def addExpectedFailure(self, test, err):
        self._set(test, "ok")

    def addUnexpectedSuccess(self, test):
        self._set(test, "fail", "unexpected success")


def main():
    suite = unittest.defaultTestLoader.discover(HERE, top_level_dir=HERE)
    result = LineResult()
    suite.run(result)
    for key in result.order:
        status, message = result.lines[key]
        print("%s\t%s\t%s" % (status, key,
                              message.replace("\\", "\\\\").replace("\n", "\\n")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
