#!/usr/bin/env python3
"""Serves a folder of promotion clips (and its more_games.json) on 127.0.0.1 for trying the
more-games panel.

    build/make_promo_clips /tmp/promo http://127.0.0.1:8765/ 4
    tools/promo_host.py /tmp/promo 8765

Then give the game the record (README.md, "Country and the more-games panel")."""
import functools
import http.server
import sys


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8765
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{port}/")
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
