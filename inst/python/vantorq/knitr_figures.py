"""matplotlib figures of knitr's Python chunks, saved as image files for
the document.  While a chunk runs, pyplot draws with the Agg backend (no
window) and pyplot.show() saves the open figures instead of showing them;
figures still open when the chunk ends are saved then."""

import os as _os
import sys as _sys


class Figures(object):
    def __init__(self, prefix, dpi, uses_matplotlib):
        # prefix: the path that the figures' files start with (knitr's
        # fig.path and the chunk's label); None when figures are not kept.
        self.prefix = prefix
        self.dpi = dpi
        self.count = 0
        self.shown = []
        self._pyplot = None
        self._show = None
        self._saved_env = _os.environ.get("MPLBACKEND")
        if prefix is None:
            return
        _os.environ["MPLBACKEND"] = "agg"
        if uses_matplotlib and "matplotlib.pyplot" not in _sys.modules:
            # Imported here so that a chunk that imports pyplot and shows in
            # one statement is served too.
            try:
                import matplotlib.pyplot  # noqa: F401
            except Exception:
                pass
        self.prepare()

    def prepare(self):
        """Takes over pyplot once it is imported: the Agg backend, and
        show() saving the figures."""
        if self.prefix is None or self._pyplot is not None:
            return
        plt = _sys.modules.get("matplotlib.pyplot")
        if plt is None:
            return
        try:
            if plt.get_backend().lower() != "agg":
                plt.switch_backend("agg")
        except Exception:
            return
        self._pyplot = plt
        self._show = plt.show

        def show(*args, **kwargs):
            self.shown.extend(self._save_open())

        show.__doc__ = self._show.__doc__
        plt.show = show

    def _save_open(self):
        plt = self._pyplot
        paths = []
        for number in plt.get_fignums():
            fig = plt.figure(number)
            self.count += 1
            path = "%s-%d.png" % (self.prefix, self.count)
            folder = _os.path.dirname(path)
            if folder:
                _os.makedirs(folder, exist_ok=True)
            if self.dpi:
                fig.savefig(path, dpi=self.dpi)
            else:
                fig.savefig(path)
            plt.close(fig)
            paths.append(path)
        return paths

    def take_shown(self):
        """The files of the figures shown since the last call."""
        self.prepare()
        out, self.shown = self.shown, []
        return out

    def finish(self):
        """Saves the figures still open; puts pyplot.show and the
        environment back.  Returns the files saved now."""
        paths = []
        self.prepare()
        if self._pyplot is not None:
            try:
                paths = self.take_shown() + self._save_open()
            finally:
                self._pyplot.show = self._show
                self._pyplot = None
        if self.prefix is not None:
            if self._saved_env is None:
                _os.environ.pop("MPLBACKEND", None)
            else:
                _os.environ["MPLBACKEND"] = self._saved_env
        return paths
