"""The archive the door benchmarks read: one file at /pack/2000/big/raw/NAME
in a temporary folder, served by pyftpdlib (anonymous, read-only) on a free
127.0.0.1 port."""
import contextlib
import logging
import os
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, "/usr/lib/python3/dist-packages")
from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler  # noqa: E402
from pyftpdlib.log import config_logging  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402

config_logging(level=logging.ERROR)


@contextlib.contextmanager
def one_file_archive(name, data):
    """Yields the server's port while it serves; then stops it and removes the folder."""
    root = tempfile.mkdtemp(prefix="quilt-bench-")
    try:
        raw = os.path.join(root, "pack", "2000", "big", "raw")
        os.makedirs(raw)
        with open(os.path.join(raw, name), "wb") as f:
            f.write(data)
        auth = DummyAuthorizer()
        auth.add_anonymous(root)
        handler = type("Handler", (FTPHandler,), {"authorizer": auth})
        server = FTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, kwargs={"timeout": 0.05}, daemon=True).start()
        try:
            yield server.address[1]
        finally:
            server.close_all()
    finally:
        shutil.rmtree(root)
