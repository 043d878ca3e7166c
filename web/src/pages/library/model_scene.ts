// What the 3D viewer does to a loaded model, kept apart from the renderer so it runs without WebGL.
import {
  Box3,
  Material,
  Mesh,
  MeshBasicMaterial,
  MeshNormalMaterial,
  MeshStandardMaterial,
  Texture,
  Vector3,
  type Object3D,
} from "three";

export type ModelLook = "shaded" | "wire" | "normal";

export const UNTEXTURED_COLOUR = 0xcfd3da;
export const WIRE_COLOUR = 0x0009ad;

function meshesOf(root: Object3D): Mesh[] {
  const found: Mesh[] = [];
  root.traverse((node) => {
    if ((node as Partial<Mesh>).isMesh === true) found.push(node as Mesh);
  });
  return found;
}

const materialsOf = (material: Material | Material[]): Material[] => (Array.isArray(material) ? material : [material]);

/**
 * Moves the model so its bounding box is centred on the origin and answers the size the camera frames:
 * the largest extent, or 1 when the model has none (no mesh, one point), so the camera stays finite.
 */
export function centreModel(model: Object3D): number {
  const box = new Box3().setFromObject(model);
  if (box.isEmpty()) return 1;
  const centre = box.getCenter(new Vector3());
  if ([centre.x, centre.y, centre.z].every(Number.isFinite)) model.position.sub(centre);
  const size = box.getSize(new Vector3());
  const largest = Math.max(size.x, size.y, size.z);
  return Number.isFinite(largest) && largest > 0 ? largest : 1;
}

/** Meshes without a colour texture get the viewer's neutral clay look. */
export function paintUntextured(model: Object3D): void {
  for (const mesh of meshesOf(model)) {
    for (const material of materialsOf(mesh.material)) {
      if (!(material instanceof MeshStandardMaterial) || material.map) continue;
      material.color.setHex(UNTEXTURED_COLOUR);
      material.metalness = 0;
      material.roughness = 0.75;
    }
  }
}

/** Index entries (or vertex positions without an index) ÷ 3, summed over the meshes. */
export function triangleCount(model: Object3D): number {
  let total = 0;
  for (const mesh of meshesOf(model)) {
    const geometry = mesh.geometry;
    const entries = geometry.index ? geometry.index.count : (geometry.getAttribute("position")?.count ?? 0);
    total += entries / 3;
  }
  return Math.round(total);
}

/** Switches the looks of a model's meshes, keeping each mesh's own material for "shaded". */
export class ModelLooks {
  private readonly own = new Map<Mesh, Material | Material[]>();
  private made: Material[] = [];

  constructor(private readonly model: Object3D) {}

  apply(look: ModelLook): void {
    const previous = this.made;
    this.made = [];
    for (const mesh of meshesOf(this.model)) {
      if (!this.own.has(mesh)) this.own.set(mesh, mesh.material);
      if (look === "shaded") mesh.material = this.own.get(mesh)!;
      else mesh.material = this.make(look);
    }
    for (const material of previous) material.dispose();
  }

  private make(look: Exclude<ModelLook, "shaded">): Material {
    const material =
      look === "normal" ? new MeshNormalMaterial() : new MeshBasicMaterial({ color: WIRE_COLOUR, wireframe: true });
    this.made.push(material);
    return material;
  }

  /** Frees everything the model holds on the GPU: geometries, every material it had, their textures. */
  dispose(): void {
    const materials = new Set<Material>(this.made);
    for (const mesh of meshesOf(this.model)) {
      mesh.geometry.dispose();
      for (const m of materialsOf(this.own.get(mesh) ?? mesh.material)) materials.add(m);
      for (const m of materialsOf(mesh.material)) materials.add(m);
    }
    for (const material of materials) {
      for (const value of Object.values(material)) if (value instanceof Texture) value.dispose();
      material.dispose();
    }
    this.made = [];
  }
}
