"""Writing into assets/ while the game or its tests may be reading it.

A file written in place is seen half-written by any reader in between (a torn PNG decodes as a CRC
error and the game draws its screen without that sheet). Every output is written beside its final
name and renamed over it in one step, so a reader sees the old file or the new one, never a mix.
"""

import contextlib
import os


def _temporary_name(path):
    folder, name = os.path.split(path)
    # A leading dot and a trailing .tmp: no game or test looks such a name up.
    return os.path.join(folder, ".%s.%d.tmp" % (name, os.getpid()))


@contextlib.contextmanager
def replaced_path(path):
    """Yields a temporary name beside `path` to write to (by name, e.g. for another program);
    renames it over `path` when the block ends without an error, else removes it."""
    tmp = _temporary_name(path)
    try:
        yield tmp
        os.replace(tmp, path)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)


@contextlib.contextmanager
def replaced(path, mode="wb", **open_args):
    """Opens a new file beside `path` (created with the usual permissions) and, once the block
    ends without an error, puts it in place of `path` in one rename."""
    with replaced_path(path) as tmp:
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o666)
        with open(fd, mode, **open_args) as out:
            yield out
