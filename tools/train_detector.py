#!/usr/bin/python3
"""Trains Quorvex's ball detector on synthetic pitch frames and exports it as ONNX.

The detector is a small fully convolutional network. Its one input is a [1, 3, H, 640] picture
(RGB, 0 to 1, channel-first; H is free, 640 at most, a multiple of 32, and the tracker feeds only the
rows that the image reaches); its one output is [1, 5, H / 8 * 80]: for every cell of the grid
(stride 8) the box centre x, centre y, width and height in input pixels and the ball score (0 to 1),
all decoded inside the graph (the cells' places from running sums: tools/detector_free_height.py).
The graph uses only Conv, Relu, Sigmoid, Mul, Add, Sub, CumSum, Split, Concat and Reshape, so that
both ONNX Runtime and OpenCV 4.6 DNN run it.

Training data comes from the pitch renderer: quorvex-pitchsim-dataset cuts 96 x 96 patches from the
picture the model sees (the tracker's square canvas resized to 640 x 640, for whole frames and for
720 x 720 search windows). A fully convolutional network trained on patches runs unchanged on the
whole picture.

Usage (from the repository's root, after building):
    /usr/bin/python3 tools/train_detector.py                     # dataset, training, assets/models/best.onnx
    /usr/bin/python3 tools/train_detector.py --export-nano PATH  # untrained network of about 8 GFLOPs

The same arguments give the same model on the same machine and thread count.
Needs Debian's python3-torch, python3-onnx and python3-numpy (scripts/install-deps --training).
"""

import argparse
import json
import math
import os
import subprocess
import sys
import time

import numpy as np
import onnx
import torch
import torch.nn as nn
import torch.nn.functional as F
from onnx import TensorProto, helper, numpy_helper

from detector_free_height import free_height

INPUT_SIDE = 640
PATCH = 96
OPSET = 11

# The detector: (output channels, stride, dilation) of each 3 x 3 convolution; one head at stride 8.
BALLNET_LAYERS = [(16, 2, 1), (32, 2, 1), (32, 1, 1), (64, 2, 1), (64, 1, 1), (64, 1, 2), (64, 1, 1)]
BALLNET_HEADS = [6]  # index of the layer each head reads (its stride is that layer's)

# The nano-sized network for benchmarks: about 8 GFLOPs at 640 x 640, heads at strides 8, 16, 32
# (8400 boxes), as a small detector that users bring would be.
NANO_LAYERS = [(32, 2, 1), (64, 2, 1), (64, 1, 1), (128, 2, 1), (128, 1, 1), (192, 2, 1), (192, 1, 1), (256, 2, 1)]
NANO_HEADS = [4, 6, 7]

# Decoding of a head's four channels (after the sigmoid), in units of its stride s:
#   centre = cell + (2 sigmoid - 0.5) cells, so a cell can place a centre up to one cell away;
#   size   = SIZE_MIN + SIZE_RANGE sigmoid pixels (stride 8), the same for width and height.
SIZE_MIN = 2.0
SIZE_RANGE = 40.0

# Training targets, in input pixels from a cell's centre to the ball's centre (largest of |dx|, |dy|).
POSITIVE_REACH = 6.0   # cells this close are asked to find the ball
IGNORE_REACH = 10.0    # cells closer than this but not positive are left free
FOCAL_GAMMA = 2.0
SIZE_WEIGHT = 0.2


# ---- the network --------------------------------------------------------------------------------

class BallNet(nn.Module):
    def __init__(self, layers, heads):
        super().__init__()
        self.layers = layers
        self.head_layers = heads
        blocks, c = [], 3
        for out, stride, dilation in layers:
            blocks.append(nn.Sequential(
                nn.Conv2d(c, out, 3, stride, dilation, dilation=dilation, bias=False),
                nn.BatchNorm2d(out), nn.ReLU(inplace=True)))
            c = out
        self.blocks = nn.ModuleList(blocks)
        self.heads = nn.ModuleList(nn.Conv2d(layers[i][0], 4, 1) for i in heads)
        for h in self.heads:
            nn.init.normal_(h.weight, std=0.01)
            nn.init.constant_(h.bias, 0.0)
            h.bias.data[3] = -4.6  # start with scores near 0.01: almost every cell is background

    def strides(self):
        out, s = [], 1
        for _, stride, _ in self.layers:
            s *= stride
            out.append(s)
        return [out[i] for i in self.head_layers]

    def forward(self, x):
        """Raw head outputs (before the sigmoid), one tensor [B, 4, H, W] per head."""
        feats = []
        for b in self.blocks:
            x = b(x)
            feats.append(x)
        return [h(feats[i]) for h, i in zip(self.heads, self.head_layers)]


def decode(raw, stride):
    """The graph's decoding in torch: centre x, centre y, size (pixels) and score, each [B, H, W]."""
    s = torch.sigmoid(raw)
    _, _, h, w = raw.shape
    gy, gx = torch.meshgrid(torch.arange(h, dtype=raw.dtype), torch.arange(w, dtype=raw.dtype), indexing="ij")
    cx = s[:, 0] * 2 * stride + (gx - 0.5) * stride
    cy = s[:, 1] * 2 * stride + (gy - 0.5) * stride
    size = (SIZE_MIN + SIZE_RANGE * s[:, 2]) * stride / 8
    return cx, cy, size, s[:, 3]


# ---- ONNX export --------------------------------------------------------------------------------

def fold(conv, bn):
    w = conv.weight.detach().double().numpy()
    b = conv.bias.detach().double().numpy() if conv.bias is not None else np.zeros(w.shape[0])
    if bn is not None:
        k = bn.weight.detach().double().numpy() / np.sqrt(bn.running_var.double().numpy() + bn.eps)
        w = w * k[:, None, None, None]
        b = (b - bn.running_mean.double().numpy()) * k + bn.bias.detach().double().numpy()
    return w.astype(np.float32), b.astype(np.float32)


def to_onnx(net, path, name):
    """Writes the network with its decoding as a plain ONNX graph (BatchNorm folded into Conv)."""
    net = net.eval()
    nodes, inits = [], []
    cur, side = "images", INPUT_SIDE
    feats, sides = [], []
    for i, (block, (out, stride, dilation)) in enumerate(zip(net.blocks, net.layers)):
        w, b = fold(block[0], block[1])
        inits += [numpy_helper.from_array(w, f"conv{i}.w"), numpy_helper.from_array(b, f"conv{i}.b")]
        nodes.append(helper.make_node("Conv", [cur, f"conv{i}.w", f"conv{i}.b"], [f"conv{i}"], kernel_shape=[3, 3],
                                      strides=[stride, stride], pads=[dilation] * 4, dilations=[dilation, dilation]))
        nodes.append(helper.make_node("Relu", [f"conv{i}"], [f"relu{i}"]))
        cur = f"relu{i}"
        side //= stride
        feats.append(cur)
        sides.append(side)
    pieces, total = [], 0
    for k, (head, layer, stride) in enumerate(zip(net.heads, net.head_layers, net.strides())):
        g = sides[layer]
        w, b = fold(head, None)
        p = f"head{k}"
        inits += [numpy_helper.from_array(w, f"{p}.w"), numpy_helper.from_array(b, f"{p}.b")]
        nodes.append(helper.make_node("Conv", [feats[layer], f"{p}.w", f"{p}.b"], [f"{p}.raw"], kernel_shape=[1, 1]))
        nodes.append(helper.make_node("Sigmoid", [f"{p}.raw"], [f"{p}.sig"]))
        gy, gx = np.meshgrid(np.arange(g), np.arange(g), indexing="ij")
        offset = np.zeros((1, 4, g, g), np.float32)
        offset[0, 0] = (gx - 0.5) * stride
        offset[0, 1] = (gy - 0.5) * stride
        offset[0, 2] = SIZE_MIN * stride / 8
        scale = np.array([2 * stride, 2 * stride, SIZE_RANGE * stride / 8, 1], np.float32).reshape(1, 4, 1, 1)
        inits += [numpy_helper.from_array(scale, f"{p}.scale"), numpy_helper.from_array(offset, f"{p}.offset")]
        nodes.append(helper.make_node("Mul", [f"{p}.sig", f"{p}.scale"], [f"{p}.scaled"]))
        nodes.append(helper.make_node("Add", [f"{p}.scaled", f"{p}.offset"], [f"{p}.dec"]))
        nodes.append(helper.make_node("Split", [f"{p}.dec"], [f"{p}.cx", f"{p}.cy", f"{p}.size", f"{p}.score"],
                                      axis=1, split=[1, 1, 1, 1]))
        nodes.append(helper.make_node("Concat", [f"{p}.cx", f"{p}.cy", f"{p}.size", f"{p}.size", f"{p}.score"],
                                      [f"{p}.rows"], axis=1))
        inits.append(numpy_helper.from_array(np.array([1, 5, -1], np.int64), f"{p}.shape"))
        out = "output0" if len(net.heads) == 1 else f"{p}.flat"
        nodes.append(helper.make_node("Reshape", [f"{p}.rows", f"{p}.shape"], [out]))
        pieces.append(out)
        total += g * g
    if len(pieces) > 1:
        nodes.append(helper.make_node("Concat", pieces, ["output0"], axis=2))
    graph = helper.make_graph(nodes, name, [helper.make_tensor_value_info("images", TensorProto.FLOAT, [1, 3, INPUT_SIDE, INPUT_SIDE])],
                              [helper.make_tensor_value_info("output0", TensorProto.FLOAT, [1, 5, total])], inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)], producer_name="quorvex-train-detector")
    model.ir_version = 7
    free_height(model)
    tmp = path + ".part"
    onnx.save(model, tmp)
    os.replace(tmp, path)
    return total


def flops(layers, heads):
    """Multiply-adds times two of the network at 640 x 640 (decoding left out)."""
    macs, c, side, sides = 0, 3, INPUT_SIDE, []
    for out, stride, _ in layers:
        side //= stride
        macs += side * side * out * c * 9
        c = out
        sides.append((side, out))
    macs += sum(sides[i][0] ** 2 * sides[i][1] * 4 for i in heads)
    return 2 * macs


# ---- data ---------------------------------------------------------------------------------------

def make_dataset(args):
    tool = os.path.join(args.build, "bin", "quorvex-pitchsim-dataset")
    if not os.path.exists(tool):
        sys.exit(f"train_detector: {tool} is missing; build it first: cmake --build {args.build} "
                 "--target quorvex-pitchsim-dataset")
    meta = os.path.join(args.data, "meta.json")
    if os.path.exists(meta):
        with open(meta) as f:
            m = json.load(f)
        if m.get("seed") == args.seed and m.get("videos") == args.videos and m.get("patch") == PATCH:
            print(f"dataset: reusing {args.data} ({m['patches']} patches)")
            return
    print(f"dataset: cutting patches from {args.videos} videos into {args.data}", flush=True)
    t = time.time()
    subprocess.run([tool, args.data, "--seed", str(args.seed), "--videos", str(args.videos),
                    "--patch", str(PATCH), "--threads", str(args.threads)], check=True)
    print(f"dataset: {time.time() - t:.0f} s")


def load_dataset(path):
    with open(os.path.join(path, "meta.json")) as f:
        meta = json.load(f)
    n = meta["patches"]
    pixels = np.fromfile(os.path.join(path, "patches.u8"), np.uint8).reshape(n, PATCH, PATCH, 3)
    labels = np.fromfile(os.path.join(path, "labels.f32"), np.float32).reshape(n, 3)
    return torch.from_numpy(pixels), torch.from_numpy(labels)


def batch(pixels, labels, index, flip):
    x = pixels[index].permute(0, 3, 1, 2).float().div_(255.0)
    y = labels[index].clone()
    if flip is not None:
        x[flip] = x[flip].flip(3)
        has = flip & (y[:, 2] > 0)
        y[has, 0] = PATCH - y[has, 0]
    return x.contiguous(memory_format=torch.channels_last), y


def targets(labels, grid, stride):
    """Per cell: 1 positive, 0 negative, -1 left free; and the ball each cell is asked for."""
    b = labels.shape[0]
    centres = (torch.arange(grid, dtype=torch.float32) + 0.5) * stride
    has = labels[:, 2] > 0
    dx = (centres[None, None, :] - labels[:, 0, None, None]).abs()
    dy = (centres[None, :, None] - labels[:, 1, None, None]).abs()
    reach = torch.maximum(dx.expand(b, grid, grid), dy.expand(b, grid, grid))
    kind = torch.zeros(b, grid, grid)
    kind[has[:, None, None] & (reach < IGNORE_REACH)] = -1
    kind[has[:, None, None] & (reach < POSITIVE_REACH)] = 1
    # Cells near the ball may fire (their score is free) but must then point at the ball itself, or
    # non-maximum suppression could not merge their boxes with the best one.
    # Every cell is trained, the outer ring too: at the picture's own edges the network sees the
    # same zero padding as at a patch's edges, and must stay quiet there.
    return kind


def loss_fn(raw, labels, stride):
    cx, cy, size, score = decode(raw, stride)
    kind = targets(labels, raw.shape[-1], stride)
    pos, neg, near = kind == 1, kind == 0, kind != 0
    p = score.clamp(1e-6, 1 - 1e-6)
    bce_pos = -torch.log(p) * (1 - p) ** FOCAL_GAMMA
    bce_neg = -torch.log(1 - p) * p ** FOCAL_GAMMA
    n_pos = max(1, int(pos.sum()))
    score_loss = (bce_pos[pos].sum() + bce_neg[neg].sum()) / n_pos
    near &= (labels[:, 2] > 0)[:, None, None]
    if near.any():
        bi = near.nonzero()[:, 0]
        box_loss = ((cx[near] - labels[bi, 0]).abs() + (cy[near] - labels[bi, 1]).abs()).mean()
        size_loss = (size[near] - 2 * labels[bi, 2]).abs().mean()
    else:
        box_loss = size_loss = torch.zeros(())
    return score_loss + box_loss + SIZE_WEIGHT * size_loss, (score_loss.item(), box_loss.item(), size_loss.item())


@torch.no_grad()
def validate(net, pixels, labels, index, stride, threshold=0.25):
    """Patch-level figures: balls whose best cell scores at least the threshold within reach, cells
    away from any ball that do, and the centre error of the found balls (input pixels)."""
    net.eval()
    found = balls = false_cells = 0
    errors = []
    for start in range(0, len(index), 256):
        x, y = batch(pixels, labels, index[start:start + 256], None)
        cx, cy, _, score = decode(net(x)[0], stride)
        kind = targets(y, score.shape[-1], stride)
        false_cells += int(((score >= threshold) & (kind == 0)).sum())
        for i in range(len(y)):
            if y[i, 2] <= 0 or not bool((kind[i] == 1).any()):
                continue
            balls += 1
            s = torch.where(kind[i] == 1, score[i], torch.zeros_like(score[i]))
            j = int(s.argmax())
            if float(s.flatten()[j]) >= threshold:
                found += 1
                errors.append(math.hypot(float(cx[i].flatten()[j] - y[i, 0]), float(cy[i].flatten()[j] - y[i, 1])))
    net.train()
    return found / max(1, balls), false_cells, float(np.median(errors)) if errors else float("nan")


def train(args):
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    torch.use_deterministic_algorithms(True)
    make_dataset(args)
    pixels, labels = load_dataset(args.data)
    n = len(labels)
    order = rng.permutation(n)
    n_val = max(256, n // 40)
    val, trn = order[:n_val], order[n_val:]
    print(f"training: {len(trn)} patches ({int((labels[trn, 2] > 0).sum())} with the ball), "
          f"{n_val} for validation; {args.epochs} epochs, {args.threads} threads", flush=True)

    net = BallNet(BALLNET_LAYERS, BALLNET_HEADS).to(memory_format=torch.channels_last)
    stride = net.strides()[0]
    steps_per_epoch = len(trn) // args.batch
    total_steps = steps_per_epoch * args.epochs
    opt = torch.optim.AdamW(net.parameters(), lr=args.lr, weight_decay=1e-4)
    warmup = min(300, total_steps // 10)
    sched = torch.optim.lr_scheduler.LambdaLR(
        opt, lambda s: min(1.0, (s + 1) / warmup) * 0.5 * (1 + math.cos(math.pi * min(1.0, s / total_steps))))
    start = time.time()
    step = 0
    for epoch in range(args.epochs):
        perm = trn[rng.permutation(len(trn))]
        sums = np.zeros(3)
        for k in range(steps_per_epoch):
            index = torch.from_numpy(perm[k * args.batch:(k + 1) * args.batch])
            flip = torch.from_numpy(rng.random(len(index)) < 0.5)
            x, y = batch(pixels, labels, index, flip)
            loss, parts = loss_fn(net(x)[0], y, stride)
            opt.zero_grad(set_to_none=True)
            loss.backward()
            opt.step()
            sched.step()
            sums += parts
            step += 1
        recall, false_cells, err = validate(net, pixels, labels, torch.from_numpy(val), stride)
        sums /= steps_per_epoch
        print(f"epoch {epoch + 1}/{args.epochs}: loss score {sums[0]:.4f} centre {sums[1]:.3f} size {sums[2]:.3f}; "
              f"validation recall {recall:.4f}, false cells {false_cells}, centre error {err:.2f} px; "
              f"{(time.time() - start) / 60:.1f} min", flush=True)
    cells = to_onnx(net, args.out, "quorvex-ball-detector")
    print(f"wrote {args.out}: {os.path.getsize(args.out) / 1e6:.2f} MB, {cells} boxes, "
          f"{flops(BALLNET_LAYERS, BALLNET_HEADS) / 1e9:.2f} GFLOPs; training took {(time.time() - start) / 60:.1f} min")


def export_nano(args):
    torch.manual_seed(args.seed)
    net = BallNet(NANO_LAYERS, NANO_HEADS)
    # Untrained: boxes are noise, and every score is sigmoid(-10), below any threshold the tracker
    # uses, so a benchmark measures the network and not a flood of boxes.
    for h in net.heads:
        h.weight.data[3] = 0.0
        h.bias.data[3] = -10.0
    cells = to_onnx(net, args.export_nano, "quorvex-nano-benchmark")
    print(f"wrote {args.export_nano}: untrained, {cells} boxes, {flops(NANO_LAYERS, NANO_HEADS) / 1e9:.2f} GFLOPs")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", default=os.path.join(root, "build"), help="build folder holding bin/quorvex-pitchsim-dataset")
    p.add_argument("--data", default=None, help="dataset folder (default: BUILD/detector-data)")
    p.add_argument("--out", default=os.path.join(root, "assets", "models", "best.onnx"))
    p.add_argument("--seed", type=int, default=1, help="seed of the dataset and the training (0 to 9)")
    p.add_argument("--videos", type=int, default=200, help="synthetic videos to cut training patches from")
    p.add_argument("--epochs", type=int, default=12)
    p.add_argument("--batch", type=int, default=64)
    p.add_argument("--lr", type=float, default=2e-3)
    p.add_argument("--threads", type=int, default=4, help="CPU threads for the dataset and torch")
    p.add_argument("--export-nano", metavar="PATH", help="only write the untrained nano-sized network to PATH")
    args = p.parse_args()
    if not 0 <= args.seed <= 9:
        p.error("--seed must lie between 0 and 9")
    args.data = args.data or os.path.join(args.build, "detector-data")
    torch.set_num_threads(args.threads)
    if args.export_nano:
        export_nano(args)
    else:
        train(args)


if __name__ == "__main__":
    main()
