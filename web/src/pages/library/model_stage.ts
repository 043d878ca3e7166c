// The 3D viewer's scene: renderer, lights, orbit controls and the loaded model. Loaded on first use,
// so three.js stays out of the start-up bundle.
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
import { logLine } from "../../core/app_log";
import { errorText } from "../../core/error_text";
import { ModelLooks, centreModel, paintUntextured, triangleCount, type ModelLook } from "./model_scene";

const BACKGROUND = 0x14161a;
const FALLBACK_WIDTH = 800;
const FALLBACK_HEIGHT = 500;

export interface ViewerUi {
  overlay: HTMLElement;
  message: HTMLElement;
  look: HTMLSelectElement;
  close: HTMLButtonElement;
  stage: HTMLElement;
}

/**
 * Builds the scene on a new renderer; answers what closing must release. Throws when there is no WebGL,
 * before anything needs releasing.
 */
// A damaged file makes the loader's own reading fail (a buffer read out of range, runaway nesting, a
// broken JSON chunk): those words mean nothing to the user, who is told the file is damaged instead.
function modelFailureText(e: unknown): string {
  if (e instanceof RangeError || e instanceof TypeError || e instanceof SyntaxError) {
    logLine(`3D viewer: ${errorText(e)}`);
    return "Could not load the model: the file is damaged.";
  }
  return `Could not load the model: ${errorText(e)}`;
}

export function showModel(url: string, ui: ViewerUi): () => void {
  const renderer = new WebGLRenderer({ antialias: true });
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
      if (!closed) ui.message.textContent = modelFailureText(e);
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
