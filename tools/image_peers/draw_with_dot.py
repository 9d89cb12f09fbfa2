#!/usr/bin/env python3
"""Draws a diagram document's tables with graphviz dot, as another tool draws them (HTML-table
boxes, the schema's own cardinalities as dot's arrow shapes), and writes what the picture shows
next to it in the truth format of the picture-import accuracy workload.

    draw_with_dot.py <diagram.json> <out stem> <font family> [dpi] [splines]

Writes <stem>.png and <stem>.svg, each with its <file>.truth.json (entity rectangles in the
file's own coordinates, rows with their key flags, relationships). For developers only.
"""
import html
import json
import subprocess
import sys

ARROWS = {0: "tee", 1: "crow", 2: "teeodot", 3: "crowodot"}
PAD = 4  # dot's margin round the drawing, in points


def dot_source(diagram, font, splines):
    lines = ["digraph G {",
             "graph [rankdir=LR, nodesep=0.6, ranksep=1.2, splines=%s];" % splines,
             'node [shape=none, margin=0, fontname="%s", fontsize=12];' % font,
             "edge [dir=both, arrowsize=0.8];"]
    index = {entity["id"]: i for i, entity in enumerate(diagram["entities"])}
    for i, entity in enumerate(diagram["entities"]):
        rows = ""
        for attribute in entity["attributes"]:
            name = html.escape(attribute["name"])
            if attribute["isPrimaryKey"]:
                name = "<u>%s</u>" % name
            rows += '<tr><td align="left">%s</td><td align="left">%s</td></tr>' % (
                name, html.escape(attribute["type"]))
        lines.append('n%d [label=<<table border="1" cellborder="0" cellspacing="0" cellpadding="3">'
                     '<tr><td colspan="2" bgcolor="#e8e8e8"><b>%s</b></td></tr>%s</table>>];'
                     % (i, html.escape(entity["title"]), rows))
    for edge in diagram["edges"]:
        lines.append("n%d -> n%d [arrowtail=%s, arrowhead=%s];" % (
            index[edge["from"]], index[edge["to"]], ARROWS[edge["startCard"]], ARROWS[edge["endCard"]]))
    lines.append("}")
    return "\n".join(lines), index


def arrow_nearer(edge, key, one, other, halves):
    """Whether the arrow an edge draws under key lies nearer node one than node other (halves:
    each node's centre and half size, in dot's points)."""
    points = [p for op in edge.get(key, []) for p in op.get("points", [])]
    if not points:
        return False
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)

    def gap(node):
        x, y, w, h = halves[node]
        return max(abs(cx - x) - w, 0) + max(abs(cy - y) - h, 0)

    return gap(one) < gap(other)


def main():
    diagram_path, stem, font = sys.argv[1], sys.argv[2], sys.argv[3]
    dpi = float(sys.argv[4]) if len(sys.argv) > 4 else 96.0
    splines = sys.argv[5] if len(sys.argv) > 5 else "ortho"
    with open(diagram_path) as f:
        diagram = json.load(f)
    source, index = dot_source(diagram, font, splines)
    laid = json.loads(subprocess.run(["dot", "-Tjson"], input=source, capture_output=True, text=True,
                                     check=True).stdout)
    height = float(laid["bb"].split(",")[3])
    boxes = {}
    halves = {}
    for node in laid["objects"]:
        if "pos" not in node:
            continue
        x, y = map(float, node["pos"].split(","))
        w, h = float(node["width"]) * 72, float(node["height"]) * 72
        boxes[int(node["name"][1:])] = (x - w / 2 + PAD, height - y - h / 2 + PAD, w, h)
        halves[int(node["name"][1:])] = (x, y, w / 2, h / 2)
    # The truth gives each end the mark drawn there. dot 2.43 routing square lines draws an
    # edge's tail arrow at its head node and the head arrow at its tail.
    names = {obj["_gvid"]: int(obj["name"][1:]) for obj in laid["objects"] if "name" in obj}
    drawn = {}
    for edge in laid.get("edges", []):
        drawn.setdefault((names[edge["tail"]], names[edge["head"]]), []).append(edge)
    edges = diagram["edges"]
    for k, edge in enumerate(edges):
        tail, head = index[edge["from"]], index[edge["to"]]
        # An edge dot's layout does not list keeps the marks it was asked for.
        laid_out = drawn.get((tail, head))
        if tail != head and laid_out and arrow_nearer(laid_out.pop(0), "_tdraw_", head, tail, halves):
            edges[k] = dict(edge, startCard=edge["endCard"], endCard=edge["startCard"])
    for fmt, scale in (("png", dpi / 72.0), ("svg", 1.0)):
        path = "%s.%s" % (stem, fmt)
        subprocess.run(["dot", "-T" + fmt, "-Gdpi=%g" % dpi, "-o", path], input=source, text=True, check=True)
        truth = {
            "entities": [{"title": entity["title"],
                          "rect": [v * scale for v in boxes[i]],
                          "rows": [{"name": a["name"], "primaryKey": a["isPrimaryKey"],
                                    "foreignKey": a["isForeignKey"]} for a in entity["attributes"]]}
                         for i, entity in enumerate(diagram["entities"])],
            "relationships": [{"from": index[e["from"]], "to": index[e["to"]], "startCard": e["startCard"],
                               "endCard": e["endCard"]} for e in diagram["edges"]],
        }
        with open(path + ".truth.json", "w") as f:
            json.dump(truth, f)


if __name__ == "__main__":
    main()
