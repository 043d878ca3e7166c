// The 3D viewer: one glTF model over the whole window, with orbit controls and three looks.
// Only one exists at a time; closing it frees the model, the renderer and the WebGL context.
import {
  Color,
  DirectionalLight,
  HemisphereLight,
  PerspectiveCamera,
  Scene,
  WebGLRenderer,
  type Object3D,
} from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { errorText } from "../../core/error_text";
import { el } from "../../ui/el";
import { ModelLooks, centreModel, paintUntextured, triangleCount, type ModelLook } from "./model_scene";
import { overlayClosed, overlayOpened } from "./overlays";

const BACKGROUND = 0x14161a;
const FALLBACK_WIDTH = 800;
const FALLBACK_HEIGHT = 500;

let openViewer: { close(): void } | null = null;

function viewerMarkup(title: string) {
  const message = el("span", { class: "viewer-msg", "aria-live": "polite" }, ["Loading…"]);
  const look = el("select", { "aria-label": "Look" }, [
    el("option", { value: "shaded" }, ["Shaded"]),
    el("option", { value: "wire" }, ["Wireframe"]),
    el("option", { value: "normal" }, ["Normals"]),
  ]);
  const close = el("button", { type: "button" }, ["Close"]);
  const stage = el("div", { class: "viewer-stage" });
  const bar = el("div", { class: "viewer-bar" }, [
    el("strong", {}, [title]),
    message,
    el("label", { class: "viewer-look" }, ["Look ", look]),
    close,
  ]);
  const overlay = el("div", { class: "viewer-overlay", role: "dialog", "aria-modal": "true" }, [bar, stage]);
  overlay.setAttribute("aria-label", `3D model ${title}`);
  return { overlay, message, look, close, stage };
}

/** Builds the scene on the renderer; answers what closing must release. */
function showModel(url: string, renderer: WebGLRenderer, ui: ReturnType<typeof viewerMarkup>): () => void {
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  ui.stage.append(renderer.domElement);
  const scene = new Scene();
  scene.background = new Color(BACKGROUND);
  const camera = new PerspectiveCamera(40, 1, 0.01, 100);
  scene.add(new HemisphereLight(0xffffff, 0x80808c, 2.6));
  const sun = new DirectionalLight(0xffffff, 2.2);
  sun.position.set(2, 3, 2);
  scene.add(sun);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;

  let looks: ModelLooks | null = null;
  let closed = false;

  const fit = () => {
    const width = ui.stage.clientWidth || FALLBACK_WIDTH;
    const height = ui.stage.clientHeight || FALLBACK_HEIGHT;
    renderer.setSize(width, height);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
  };
  const sizes = new ResizeObserver(fit);
  sizes.observe(ui.stage);
  fit();

  let frame = 0;
  const draw = () => {
    frame = requestAnimationFrame(draw);
    controls.update();
    renderer.render(scene, camera);
  };
  frame = requestAnimationFrame(draw);

  new GLTFLoader().load(
    url,
    (gltf) => {
      const model: Object3D = gltf.scene;
      const loaded = new ModelLooks(model);
      // Closed while loading: nothing is shown, the model's GPU resources go at once.
      if (closed) return loaded.dispose();
      const size = centreModel(model);
      camera.position.set(0, 0.2 * size, 1.5 * size);
      controls.update();
      paintUntextured(model);
      scene.add(model);
      looks = loaded;
      // A look chosen while the model was still loading applies now.
      if (ui.look.value !== "shaded") looks.apply(ui.look.value as ModelLook);
      ui.message.textContent = `${triangleCount(model).toLocaleString()} triangles`;
    },
    undefined,
    (e) => {
      if (!closed) ui.message.textContent = `Could not load the model: ${errorText(e)}`;
    },
  );
  ui.look.addEventListener("change", () => looks?.apply(ui.look.value as ModelLook));

  return () => {
    closed = true;
    cancelAnimationFrame(frame);
    sizes.disconnect();
    controls.dispose();
    looks?.dispose();
    renderer.dispose();
    renderer.forceContextLoss();
  };
}

export function openModelViewer(url: string, title: string): void {
  openViewer?.close();
  const ui = viewerMarkup(title);
  document.body.append(ui.overlay);
  let release: () => void = () => undefined;
  try {
    release = showModel(url, new WebGLRenderer({ antialias: true }), ui);
  } catch (e) {
    // No WebGL here: the overlay says so, and closes like any other.
    ui.message.textContent = `Could not show the model: ${errorText(e)}`;
  }

  let open = true;
  const viewer = {
    close() {
      if (!open) return;
      open = false;
      release();
      ui.overlay.remove();
      overlayClosed(viewer);
      if (openViewer === viewer) openViewer = null;
    },
  };
  ui.close.addEventListener("click", () => viewer.close());
  overlayOpened(viewer);
  openViewer = viewer;
}
