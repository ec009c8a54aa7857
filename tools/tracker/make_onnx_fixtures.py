#!/usr/bin/python3
"""Writes the small detector models that the tracker's tests and benchmarks load.

Both take the detector's input (1 x 3 x 640 x 640, RGB, 0..1, input name "images") and give a
YOLOv8-style output [1, 4 + C, N] (rows: centre x, centre y, width, height in input pixels, then
one score per class; output name "output0"):

  tests/data/tracker_fixed_output.onnx    C = 2, N = 8: a fixed tensor whatever the image, chosen
                                          so that decoding, scaling, thresholds and suppression
                                          can be checked to the pixel (see FIXED_ROWS).
  tests/data/tracker_blob_detector.onnx   C = 1, N = 8400 (cells of 8, 16 and 32 pixels, as a
                                          YOLOv8 model has): each cell's score rises steeply with
                                          its mean brightness, so a bright ball on a dark
                                          background is "detected"; boxes are the cells' centres
                                          with a side of twice the cell.
  tests/tracker/data/tracker_free_height.onnx  C = 1, input 1 x 3 x H x 640 with a free height H
                                          (a multiple of 8): cells of 8 pixels whose score rises
                                          with their mean brightness, as the blob detector's,
                                          boxes worked out from the cells' places in the graph.
  tests/data/tracker_unused_initializer.onnx  the fixed-output model with one initializer that
                                          no node uses: ONNX Runtime warns about it while loading
                                          (a record for its log).
  tests/tracker/data/tracker_wrong_input_side.onnx   the fixed-output model with a 320 x 320
  tests/tracker/data/tracker_wrong_input_type.onnx   input, with an 8-bit input (cast to float
  tests/tracker/data/tracker_wrong_output_rank.onnx  inside), with a 4-D output [1, 6, 8, 1]:
                                          models of the wrong shape, which the detector refuses.

Run with Debian's python3-onnx and python3-numpy:  /usr/bin/python3 tools/tracker/make_onnx_fixtures.py
(optional arguments: the two output folders)
The output is deterministic; the files are committed.
"""
import argparse
import os

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
IR_VERSION = 8
INPUT_SIDE = 640
INPUT_NAME = "images"
OUTPUT_NAME = "output0"

# Fixed output: centre x, centre y, width, height, score of class 1, score of class 2.
FIXED_ROWS = [
    (320, 160, 10, 12, 0.90, 0.10),  # A: on a 1280 x 720 frame becomes (630, 308, 650, 332)
    (322, 161, 10, 12, 0.05, 0.80),  # B: overlaps A (IoU > 0.45), lower score: suppressed
    (2, 3, 10, 10, 0.50, 0.00),      # C: reaches past the left and top edges
    (100, 300, 8, 8, 0.20, 0.00),    # D: between the thresholds 0.15 and 0.25
    (500, 100, 8, 8, 0.00, 0.12),    # E: only at the threshold 0.1 (second class)
    (600, 600, 8, 8, 0.05, 0.05),    # F: below every threshold
    (200, 50, 6, 6, 0.60, 0.00),     # G: same score as H, earlier row
    (400, 50, 6, 6, 0.00, 0.60),     # H
]

# Bright-blob detector.
BLOB_STRIDES = (8, 16, 32)
BLOB_GAIN = 24.0       # steepness of the score against the cell's mean brightness
BLOB_THRESHOLD = 0.5   # mean brightness with the score 0.5


def save(graph_nodes, initializers, output_shape, path, input_type=TensorProto.FLOAT,
         input_shape=(1, 3, INPUT_SIDE, INPUT_SIDE)):
    graph = helper.make_graph(
        graph_nodes,
        os.path.splitext(os.path.basename(path))[0],
        [helper.make_tensor_value_info(INPUT_NAME, input_type, list(input_shape))],
        [helper.make_tensor_value_info(OUTPUT_NAME, TensorProto.FLOAT, output_shape)],
        initializers,
    )
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="quorvex-fixtures")
    model.ir_version = IR_VERSION
    onnx.checker.check_model(model)
    onnx.save(model, path)
    print(f"{path}: {os.path.getsize(path)} bytes")


def fixed_output(path, extra_initializers=(), input_type=TensorProto.FLOAT, input_side=INPUT_SIDE,
                 output_extra_dims=()):
    rows = np.array(FIXED_ROWS, dtype=np.float32).T  # [4 + C, N]
    channels, count = rows.shape
    output_shape = [1, channels, count] + list(output_extra_dims)
    # mean colour -> zero weights -> the bias, which is the fixed tensor.
    source = INPUT_NAME
    nodes = []
    if input_type != TensorProto.FLOAT:
        nodes.append(helper.make_node("Cast", [INPUT_NAME], ["as_float"], to=TensorProto.FLOAT))
        source = "as_float"
    nodes += [
        helper.make_node("GlobalAveragePool", [source], ["mean"]),
        helper.make_node("Flatten", ["mean"], ["flat"]),
        helper.make_node("Gemm", ["flat", "zero_weights", "fixed"], ["values"], transB=1),
        helper.make_node("Reshape", ["values", "shape"], [OUTPUT_NAME]),
    ]
    inits = [
        numpy_helper.from_array(np.zeros((channels * count, 3), np.float32), "zero_weights"),
        numpy_helper.from_array(rows.reshape(-1), "fixed"),
        numpy_helper.from_array(np.array(output_shape, np.int64), "shape"),
    ]
    save(nodes, inits + list(extra_initializers), output_shape, path, input_type,
         (1, 3, input_side, input_side))


def blob_detector(path):
    gray_weights = np.full((1, 3, 1, 1), BLOB_GAIN / 3, np.float32)
    gray_bias = np.array([-BLOB_GAIN * BLOB_THRESHOLD], np.float32)
    nodes = [helper.make_node("Conv", [INPUT_NAME, "gray_w", "gray_b"], ["logit"], kernel_shape=[1, 1])]
    inits = [numpy_helper.from_array(gray_weights, "gray_w"), numpy_helper.from_array(gray_bias, "gray_b"),
             numpy_helper.from_array(np.array([1, 1, -1], np.int64), "flat_shape")]
    score_parts, boxes = [], []
    for stride in BLOB_STRIDES:
        cells = INPUT_SIDE // stride
        nodes += [
            helper.make_node("AveragePool", ["logit"], [f"pool{stride}"],
                             kernel_shape=[stride, stride], strides=[stride, stride]),
            helper.make_node("Sigmoid", [f"pool{stride}"], [f"score{stride}"]),
            helper.make_node("Reshape", [f"score{stride}", "flat_shape"], [f"flat{stride}"]),
        ]
        score_parts.append(f"flat{stride}")
        centres = (np.arange(cells, dtype=np.float32) + 0.5) * stride
        cy, cx = np.meshgrid(centres, centres, indexing="ij")
        side = np.full(cx.size, 2.0 * stride, np.float32)
        boxes.append(np.stack([cx.reshape(-1), cy.reshape(-1), side, side]))
    coords = np.concatenate(boxes, axis=1)[np.newaxis].astype(np.float32)  # [1, 4, N]
    inits.append(numpy_helper.from_array(coords, "boxes"))
    nodes += [
        helper.make_node("Concat", score_parts, ["scores"], axis=2),
        helper.make_node("Concat", ["boxes", "scores"], [OUTPUT_NAME], axis=1),
    ]
    save(nodes, inits, [1, 5, coords.shape[2]], path)


def free_height_detector(path):
    """Cells of 8 pixels over an input of any height: scores as the blob detector's; centres from
    running sums of ones over the cell grid, so that no shape is fixed in the graph."""
    stride = 8
    gray_weights = np.full((1, 3, 1, 1), BLOB_GAIN / 3, np.float32)
    gray_bias = np.array([-BLOB_GAIN * BLOB_THRESHOLD], np.float32)
    nodes = [
        helper.make_node("Conv", [INPUT_NAME, "gray_w", "gray_b"], ["logit"], kernel_shape=[1, 1]),
        helper.make_node("AveragePool", ["logit"], ["pooled"], kernel_shape=[stride, stride],
                         strides=[stride, stride]),
        helper.make_node("Sigmoid", ["pooled"], ["score"]),
        # ones over the grid: 0 * score + 1 (no shape operators)
        helper.make_node("Mul", ["score", "zero"], ["zeros"]),
        helper.make_node("Add", ["zeros", "one"], ["ones"]),
        helper.make_node("CumSum", ["ones", "axis_x"], ["column"]),
        helper.make_node("CumSum", ["ones", "axis_y"], ["row"]),
        helper.make_node("Sub", ["column", "half"], ["column_c"]),
        helper.make_node("Mul", ["column_c", "stride"], ["cx"]),
        helper.make_node("Sub", ["row", "half"], ["row_c"]),
        helper.make_node("Mul", ["row_c", "stride"], ["cy"]),
        helper.make_node("Mul", ["ones", "side"], ["size"]),
        helper.make_node("Concat", ["cx", "cy", "size", "size", "score"], ["grid"], axis=1),
        helper.make_node("Reshape", ["grid", "flat_shape"], [OUTPUT_NAME]),
    ]
    inits = [
        numpy_helper.from_array(gray_weights, "gray_w"),
        numpy_helper.from_array(gray_bias, "gray_b"),
        numpy_helper.from_array(np.array(0, np.float32), "zero"),
        numpy_helper.from_array(np.array(1, np.float32), "one"),
        numpy_helper.from_array(np.array(0.5, np.float32), "half"),
        numpy_helper.from_array(np.array(stride, np.float32), "stride"),
        numpy_helper.from_array(np.array(2.0 * stride, np.float32), "side"),
        numpy_helper.from_array(np.array(3, np.int32), "axis_x"),
        numpy_helper.from_array(np.array(2, np.int32), "axis_y"),
        numpy_helper.from_array(np.array([1, 5, -1], np.int64), "flat_shape"),
    ]
    save(nodes, inits, [1, 5, "cells"], path, input_shape=(1, 3, "height", INPUT_SIDE))


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("out_dir", metavar="OUT_DIR", nargs="?",
                   default=os.path.join(root, "tests", "data"),
                   help="folder of the shared test models (default: tests/data)")
    p.add_argument("own_dir", metavar="OWN_DIR", nargs="?",
                   default=os.path.join(root, "tests", "tracker", "data"),
                   help="folder of the tracker's own test models (default: tests/tracker/data)")
    args = p.parse_args()
    out_dir = args.out_dir
    os.makedirs(out_dir, exist_ok=True)
    fixed_output(os.path.join(out_dir, "tracker_fixed_output.onnx"))
    blob_detector(os.path.join(out_dir, "tracker_blob_detector.onnx"))
    fixed_output(os.path.join(out_dir, "tracker_unused_initializer.onnx"),
                 [numpy_helper.from_array(np.zeros(4, np.float32), "unused_weights")])
    # Models of the wrong shape, which the detector refuses when it loads them (the tracker's own
    # test data).
    own_dir = args.own_dir
    os.makedirs(own_dir, exist_ok=True)
    fixed_output(os.path.join(own_dir, "tracker_wrong_input_side.onnx"), input_side=320)
    fixed_output(os.path.join(own_dir, "tracker_wrong_input_type.onnx"), input_type=TensorProto.UINT8)
    fixed_output(os.path.join(own_dir, "tracker_wrong_output_rank.onnx"), output_extra_dims=(1,))
    free_height_detector(os.path.join(own_dir, "tracker_free_height.onnx"))


if __name__ == "__main__":
    main()
