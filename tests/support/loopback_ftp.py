#!/usr/bin/python3
"""A small FTP server on 127.0.0.1 for the transfer tests.

Serves ROOT read-only to anonymous users and read-write to the user "sysop" with the password
"secret". Prints its port on the first line, serves until its standard input closes or its
lifetime ends.

    loopback_ftp.py ROOT [LIFETIME] [BYTES_PER_SECOND]

With BYTES_PER_SECOND, every file goes out no faster than that.
"""
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

root = sys.argv[1]
lifetime = float(sys.argv[2]) if len(sys.argv) > 2 else 300.0
rate = int(sys.argv[3]) if len(sys.argv) > 3 else 0
logging.disable(logging.CRITICAL)

authorizer = DummyAuthorizer()
authorizer.add_anonymous(root)
authorizer.add_user("sysop", "secret", root, perm="elradfmw")
handler = FTPHandler
handler.authorizer = authorizer
handler.permit_foreign_addresses = False
# A refused login is answered at once, not after the server's default pause of 3 s against
# password guessing: the tests refuse logins on purpose and wait on nothing.
handler.auth_failed_timeout = 0
if rate > 0:
    ThrottledDTPHandler.write_limit = rate
    handler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", 0), handler)
print(server.address[1], flush=True)


def wait_stdin():
    sys.stdin.read()
    os._exit(0)


threading.Thread(target=wait_stdin, daemon=True).start()
threading.Timer(lifetime, lambda: os._exit(0)).start()
server.serve_forever(timeout=0.2)
