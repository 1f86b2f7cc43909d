#!/usr/bin/env python3
"""Serves a folder of promotion clips (and its more_games.json) on 127.0.0.1 for trying the
more-games panel.

    build/make_promo_clips /tmp/promo http://127.0.0.1:8765/ 4
    tools/promo_host.py /tmp/promo 8765

Then give the game the record (README.md, "Country and the more-games panel").

Each file is served with Last-Modified and an ETag (from its modification time and size), and a
request whose If-None-Match or If-Modified-Since still holds is answered 304 Not Modified: the
game's cache asks so once a launch, so replacing a clip here is seen without a version bump."""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    """The standard file handler (Last-Modified, If-Modified-Since) plus ETag / If-None-Match."""

    etag = None

    def send_head(self):
        path = self.translate_path(self.path)
        self.etag = None
        if os.path.isfile(path):
            st = os.stat(path)
            tag = f'"{st.st_mtime_ns:x}-{st.st_size:x}"'
            asked = self.headers.get("If-None-Match")
            if asked is not None and (asked.strip() == "*" or tag in [t.strip() for t in asked.split(",")]):
                self.send_response(304)
                self.send_header("ETag", tag)
                self.end_headers()
                return None
            self.etag = tag
        return super().send_head()

    def end_headers(self):
        if self.etag:
            self.send_header("ETag", self.etag)
            self.etag = None
        super().end_headers()


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8765
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{port}/")
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
