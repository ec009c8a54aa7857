#!/usr/bin/python3
"""Frees the input height of a detector graph written by train_detector.py.

The graph decodes each head as  sigmoid(raw) * scale + offset,  where `offset` holds every cell's
place on the grid ((column - 0.5) * stride for centre x, (row - 0.5) * stride for centre y, the
smallest size for the size channel), a constant of the grid's fixed size. Here that constant is
worked out in the graph from running sums of ones over the head's own grid, so the graph takes an
input of any height (a multiple of the coarsest stride) and gives one box per cell. The values are
the same floats, added in the same order: on the rows both see, the boxes are bit for bit those of
the fixed graph. Only element-wise operators, Transpose and CumSum are used (no shape operators), so OpenCV
4.6 DNN still reads the graph.

Usage (from the repository's root):  /usr/bin/python3 tools/detector_free_height.py MODEL [OUT]
(OUT defaults to MODEL, replaced in place). Needs Debian's python3-onnx and python3-numpy.
"""

import argparse
import os

import numpy as np
import onnx
from onnx import helper, numpy_helper


def _offset_subgraph(prefix, offset, sig):
    """Nodes and constants that compute `offset` ([1, 4, H, W], see above) from the head's
    sigmoid output `sig`, whatever H is."""
    stride = float(offset[0, 0, 0, 1] - offset[0, 0, 0, 0])
    first = float(offset[0, 0, 0, 0]) / stride  # column 0's centre in cells (-0.5)
    size_min = float(offset[0, 2, 0, 0])
    p = f"{prefix}.grid"
    consts = {
        f"{p}.zero": np.array(0, np.float32),
        f"{p}.one": np.array(1, np.float32),
        f"{p}.start": np.array(1 - first, np.float32),  # running sums start at 1
        f"{p}.stride": np.array(stride, np.float32),
        f"{p}.x_only": np.array([1, 0, 0, 0], np.float32).reshape(1, 4, 1, 1),
        f"{p}.y_only": np.array([0, 1, 0, 0], np.float32).reshape(1, 4, 1, 1),
        f"{p}.fixed": np.array([0, 0, size_min, 0], np.float32).reshape(1, 4, 1, 1),
        f"{p}.last_axis": np.array(3, np.int64),
    }
    n = helper.make_node
    nodes = [
        n("Mul", [sig, f"{p}.zero"], [f"{p}.zeros"]),
        n("Add", [f"{p}.zeros", f"{p}.one"], [f"{p}.ones"]),
        n("CumSum", [f"{p}.ones", f"{p}.last_axis"], [f"{p}.column1"]),
        # down the rows as along the columns of the transposed grid (OpenCV 4.6's CumSum reads
        # wrong values on any axis but the last)
        n("Transpose", [f"{p}.ones"], [f"{p}.ones_t"], perm=[0, 1, 3, 2]),
        n("CumSum", [f"{p}.ones_t", f"{p}.last_axis"], [f"{p}.row1_t"]),
        n("Transpose", [f"{p}.row1_t"], [f"{p}.row1"], perm=[0, 1, 3, 2]),
        n("Sub", [f"{p}.column1", f"{p}.start"], [f"{p}.column"]),
        n("Sub", [f"{p}.row1", f"{p}.start"], [f"{p}.row"]),
        n("Mul", [f"{p}.column", f"{p}.stride"], [f"{p}.x"]),
        n("Mul", [f"{p}.row", f"{p}.stride"], [f"{p}.y"]),
        n("Mul", [f"{p}.x", f"{p}.x_only"], [f"{p}.x4"]),
        n("Mul", [f"{p}.y", f"{p}.y_only"], [f"{p}.y4"]),
        n("Add", [f"{p}.x4", f"{p}.y4"], [f"{p}.xy4"]),
        n("Add", [f"{p}.xy4", f"{p}.fixed"], [f"{prefix}.offset"]),
    ]
    # The worked-out offset must equal the constant it replaces.
    g = offset.shape[2:]
    rows, cols = np.meshgrid(np.arange(1, g[0] + 1), np.arange(1, g[1] + 1), indexing="ij")
    made = np.zeros_like(offset)
    made[0, 0] = (cols - (1 - first)).astype(np.float32) * np.float32(stride)
    made[0, 1] = (rows - (1 - first)).astype(np.float32) * np.float32(stride)
    made[0, 2] = size_min
    if not np.array_equal(made, offset):
        raise ValueError(f"{prefix}.offset is not a grid of cells that this tool can work out")
    return nodes, [numpy_helper.from_array(v, k) for k, v in consts.items()]


def free_height(model):
    """Rewrites the model in place: input [1, 3, "height", W], output [1, 5, "cells"]."""
    graph = model.graph
    inits = {i.name: i for i in graph.initializer}
    nodes = []
    for node in graph.node:
        nodes.append(node)
        name = node.output[0]
        if node.op_type == "Mul" and name.endswith(".scaled") and f"{name[:-7]}.offset" in inits:
            prefix = name[:-7]
            offset = numpy_helper.to_array(inits[f"{prefix}.offset"])
            extra_nodes, extra_inits = _offset_subgraph(prefix, offset, node.input[0])
            nodes += extra_nodes
            graph.initializer.remove(inits[f"{prefix}.offset"])
            graph.initializer.extend(extra_inits)
    if len(nodes) == len(graph.node):
        raise ValueError("no head with a fixed cell grid in this graph")
    del graph.node[:]
    graph.node.extend(nodes)
    graph.input[0].type.tensor_type.shape.dim[2].dim_param = "height"
    graph.output[0].type.tensor_type.shape.dim[2].dim_param = "cells"
    onnx.checker.check_model(model)
    return model


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("model", metavar="MODEL", help="the detector graph to read")
    p.add_argument("out", metavar="OUT", nargs="?",
                   help="where to write the graph (default: MODEL, replaced in place)")
    args = p.parse_args()
    src = args.model
    out = args.out or src
    model = free_height(onnx.load(src))
    tmp = out + ".part"
    onnx.save(model, tmp)
    os.replace(tmp, out)
    print(f"wrote {out}: input height free")


if __name__ == "__main__":
    main()
