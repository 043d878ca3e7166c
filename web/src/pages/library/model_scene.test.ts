import { describe, expect, it, vi } from "vitest";
import {
  BoxGeometry,
  BufferAttribute,
  BufferGeometry,
  Group,
  Material,
  Mesh,
  MeshBasicMaterial,
  MeshNormalMaterial,
  MeshStandardMaterial,
  Texture,
} from "three";
import { ModelLooks, UNTEXTURED_COLOUR, centreModel, paintUntextured, triangleCount } from "./model_scene";

function unindexed(triangles: number): BufferGeometry {
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(new Float32Array(triangles * 9), 3));
  return geometry;
}

describe("the 3D viewer's model", () => {
  it("counts index entries, or vertex positions without an index, in threes", () => {
    const model = new Group();
    model.add(new Mesh(new BoxGeometry(1, 1, 1)), new Mesh(unindexed(5)));
    expect(triangleCount(model)).toBe(12 + 5);
  });

  it("centres the model and frames a model without extent as size 1", () => {
    const box = new Mesh(new BoxGeometry(2, 4, 1));
    box.position.set(10, 0, 0);
    const model = new Group().add(box);
    expect(centreModel(model)).toBe(4);
    expect(model.position.toArray()).toEqual([-10, 0, 0]);
    for (const empty of [new Group(), new Group().add(new Mesh(unindexed(1)))]) expect(centreModel(empty)).toBe(1);
  });

  it("gives untextured meshes the clay look and keeps textured ones", () => {
    const plain = new MeshStandardMaterial({ color: 0xff0000, metalness: 1 });
    const textured = new MeshStandardMaterial({ map: new Texture() });
    paintUntextured(new Group().add(new Mesh(unindexed(1), plain), new Mesh(unindexed(1), textured)));
    expect([plain.color.getHex(), plain.metalness, plain.roughness]).toEqual([UNTEXTURED_COLOUR, 0, 0.75]);
    expect(textured.color.getHex()).toBe(0xffffff);
  });

  it("switches looks, brings the own materials back, and frees everything on dispose", () => {
    const own = new MeshStandardMaterial({ map: new Texture() });
    const mesh = new Mesh<BufferGeometry, Material>(unindexed(1), own);
    const looks = new ModelLooks(new Group().add(mesh));
    looks.apply("normal");
    const normal = mesh.material as MeshNormalMaterial;
    expect(normal).toBeInstanceOf(MeshNormalMaterial);
    const freed = vi.spyOn(normal, "dispose");
    looks.apply("wire");
    expect(freed).toHaveBeenCalled();
    expect((mesh.material as MeshBasicMaterial).wireframe).toBe(true);
    looks.apply("shaded");
    expect(mesh.material).toBe(own);
    const spies = [vi.spyOn(own, "dispose"), vi.spyOn(own.map!, "dispose"), vi.spyOn(mesh.geometry, "dispose")];
    looks.dispose();
    for (const spy of spies) expect(spy).toHaveBeenCalled();
  });
});
