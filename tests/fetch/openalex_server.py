#!/usr/bin/env python3
"""A stand-in for the OpenAlex works API on 127.0.0.1, for the fetch tests.

The citing works are the real work objects of a JSON file (an array, as the
API's results); the records of the works they cite are made up from each ID,
small and consistent (the year follows from the ID number). Faults are
planned by request number: --faults "2:429:1,3:500,4:timeout,5:cut".

Actions: 429[:SECONDS] and 403[:SECONDS] (Retry-After when SECONDS is given),
500, timeout (no answer for 3 s), cut (half the body, then the connection
closed), garbage (a whole answer that is no JSON), block (no answer for a
minute), echo400 (a 400 whose message repeats the request).
"""
import argparse
import base64
import json
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def cited_record(number):
    year = 1900 + (number * 7919) % 125
    return {
        "id": "https://openalex.org/W%d" % number,
        "doi": "https://doi.org/10.5555/w%d" % number,
        "title": "Cited work %d" % number,
        "display_name": "Cited work %d" % number,
        "publication_year": year,
        "type": "article",
        "authorships": [{"author_position": "first",
                         "author": {"id": "https://openalex.org/A%d" % (number % 97),
                                    "display_name": "Author %d" % (number % 97)},
                         "institutions": []}],
        "primary_location": {"source": {"display_name": "Journal %d" % (number % 13)}},
        "biblio": {"volume": str(number % 50), "issue": "1", "first_page": "1",
                   "last_page": "10"},
        "relevance_score": 1.0,
    }


class State:
    def __init__(self, args):
        with open(args.corpus, encoding="utf-8") as f:
            self.works = json.load(f)[: args.works if args.works >= 0 else None]
        self.by_id = {w["id"]: w for w in self.works}
        self.cited = set(c for w in self.works for c in w.get("referenced_works") or [])
        self.page_size = args.page_size
        self.missing_every = args.missing_every
        self.empty_last_page = args.empty_last_page
        self.faults = {}
        for item in filter(None, args.faults.split(",")):
            number, action = item.split(":", 1)
            self.faults[int(number)] = action
        self.log = open(args.log, "a", encoding="utf-8", buffering=1)
        self.count = 0
        self.lock = threading.Lock()


def selected(work, select):
    if not select:
        return work
    fields = select.split(",")
    return {k: v for k, v in work.items() if k in fields}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Headers and body in one send, without waiting on the delayed ACK.
    wbufsize = 1 << 16
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def send_json(self, status, value, extra=()):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for name, text in extra:
            self.send_header(name, text)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        state = self.server.state
        with state.lock:
            state.count += 1
            number = state.count
            state.log.write("%d %s\n" % (number, self.path))
        action = state.faults.get(number, "")
        kind, _, seconds = action.partition(":")
        if kind in ("429", "403"):
            extra = [("Retry-After", seconds)] if seconds else []
            return self.send_json(int(kind), {"error": "Too many requests",
                                              "message": "Rate limit exceeded"}, extra)
        if kind == "500":
            return self.send_json(500, {"error": "Internal Server Error"})
        if kind == "echo400":
            return self.send_json(400, {"error": "Invalid query",
                                        "message": "cannot read " + self.path})
        if kind in ("timeout", "block"):
            time.sleep(3 if kind == "timeout" else 60)
            self.close_connection = True
            return
        status, value = self.answer()
        body = json.dumps(value, indent=1).encode()
        if kind == "garbage":
            body = body[: len(body) // 2]
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if kind == "cut":
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(body)

    def answer(self):
        state = self.server.state
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        one = lambda key: query.get(key, [""])[0]
        select = one("select")
        if url.path.startswith("/works/doi:"):
            doi = urllib.parse.unquote(url.path[len("/works/doi:"):]).lower()
            for work in state.works:
                if (work.get("doi") or "").lower() == "https://doi.org/" + doi:
                    return 200, selected(work, select)
            return 404, {"error": "404 Not Found"}
        if url.path != "/works":
            return 404, {"error": "404 Not Found"}
        per_page = int(one("per_page") or 25)
        filter_text = one("filter")
        if filter_text.startswith("openalex:"):
            ids = filter_text[len("openalex:"):].split("|")
            results = []
            for work_id in ids:
                url_id = "https://openalex.org/" + work_id
                number = int(work_id[1:])
                if url_id in state.by_id:
                    results.append(selected(state.by_id[url_id], select))
                elif url_id in state.cited and not (
                        state.missing_every and number % state.missing_every == 0):
                    results.append(selected(cited_record(number), select))
            return 200, self.page(results[:per_page], len(results), per_page, None)
        if filter_text.startswith("doi:"):
            wanted = set("https://doi.org/" + d.lower() for d in filter_text[4:].split("|"))
            results = [selected(w, select) for w in state.works
                       if (w.get("doi") or "").lower() in wanted]
            return 200, self.page(results[:per_page], len(results), per_page, None)
        cursor = one("cursor")
        if not cursor:
            return 400, {"error": "this stand-in pages by cursor only"}
        offset = 0 if cursor == "*" else int(base64.b64decode(cursor).decode().split(":")[1])
        size = min(per_page, state.page_size)
        results = [selected(w, select) for w in state.works[offset:offset + size]]
        following = offset + size
        more = following < len(state.works) or (state.empty_last_page and results)
        next_cursor = base64.b64encode(("offset:%d" % following).encode()).decode() if more else None
        return 200, self.page(results, len(state.works), size, next_cursor)

    @staticmethod
    def page(results, count, per_page, next_cursor):
        return {"meta": {"count": count, "db_response_time_ms": 3, "page": None,
                         "per_page": per_page, "next_cursor": next_cursor,
                         "groups_count": None},
                "results": results, "group_by": []}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--corpus", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--faults", default="")
    parser.add_argument("--works", type=int, default=-1, help="only the first N works")
    parser.add_argument("--page-size", type=int, default=20)
    parser.add_argument("--missing-every", type=int, default=0)
    parser.add_argument("--empty-last-page", action="store_true")
    parser.add_argument("--dump-cited", default="",
                        help="write the records of the cited works it knows, as a JSON array")
    args = parser.parse_args()
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.state = State(args)
    if args.dump_cited:
        state = server.state
        known = sorted(int(c.rsplit("/W", 1)[1]) for c in state.cited)
        # As the answers give them: a citing work as itself, the others made up, every
        # missing_every-th of those unknown.
        records = [state.by_id.get("https://openalex.org/W%d" % n) or cited_record(n)
                   for n in known if "https://openalex.org/W%d" % n in state.by_id
                   or not (state.missing_every and n % state.missing_every == 0)]
        with open(args.dump_cited, "w", encoding="utf-8") as f:
            json.dump(records, f, indent=1)
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".tmp", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
